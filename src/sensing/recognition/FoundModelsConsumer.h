#pragma once

#include <QPointF>
#include <QString>

// Receives what a picture search finds. Both operations are called on the searching thread while the caller
// holds its recogniser lock, so they must not call back into the recogniser.
class FoundModelsConsumer {
 public:
  virtual ~FoundModelsConsumer() = default;

  // How readily the model may be accepted now; 0 means never.
  virtual double getAcceptanceFactor(const QString& modelId) = 0;
  // Position and radius in frame pixels, angle in radians (0 for an upright picture).
  virtual void onModelFound(const QString& modelId, double quality, QPointF position, double radius, double angle) = 0;
};
