#pragma once

#include "core/Vector3d.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <memory>

class ObjectData;

// One sighting of a trained picture. Positions are relative to the camera in metres, world axes (east,
// north, up).
class DetectedObjectData {
 public:
  // A sighting loses this share of its quality per second and is stale below staleQuality.
  static constexpr double qualityDecayPerSecond = 0.36;
  static constexpr double staleQuality = 0.1;

  static std::shared_ptr<DetectedObjectData> create(std::weak_ptr<ObjectData> object, QString activatorId,
                                                    QDateTime recogTime, double recogQuality, Vector3d topObjectRelPos,
                                                    Vector3d bottomObjectRelPos) {
    return std::shared_ptr<DetectedObjectData>(new DetectedObjectData{std::move(object), std::move(activatorId),
                                                                      std::move(recogTime), recogQuality,
                                                                      topObjectRelPos, bottomObjectRelPos});
  }

  static double decayedQuality(double quality, const QDateTime& recogTime, const QDateTime& now) {
    return quality * std::pow(qualityDecayPerSecond, recogTime.msecsTo(now) / 1000.0);
  }

  double currentQuality(const QDateTime& now) const { return decayedQuality(recogQuality, recogTime, now); }

  std::weak_ptr<ObjectData> object;
  // Also the picture model's id.
  QString activatorId;
  QDateTime recogTime;
  double recogQuality = 0;
  Vector3d topObjectRelPos;
  Vector3d bottomObjectRelPos;
};
