#pragma once

#include "core/Observable.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class SelectionManager;

// The bubbles of the map's object clusters: a pie that shows whether none, some or all of a cluster's
// objects are selected, with the member count. One instance draws every object cluster of a map and
// redraws them when the selection changes.
class ObjectsClusterAnnotationView : public Observer,
                                     public std::enable_shared_from_this<ObjectsClusterAnnotationView> {
 public:
  static inline const QString clusteringIdentifier = QStringLiteral("cluster");
  static constexpr double annotationRadius = 20;

  static std::shared_ptr<ObjectsClusterAnnotationView> create();
  ~ObjectsClusterAnnotationView() override;

  static double radius(int memberCount);
  // Blue for none selected, red for all, blue and red for some; only multiple selection tells them apart.
  static std::vector<QColor> colors(const QStringList& memberObjectIds, const SelectionManager* selectionManager);
  // One sector per colour, the first from straight down on the left side round, then on clockwise.
  static QImage makePieImage(double radius, const std::vector<QColor>& colors, int memberCount, double scale);

  const std::shared_ptr<SelectionManager>& selectionManager() const { return _selectionManager; }
  // Moves the observation from the previous manager to this one.
  void setSelectionManager(const std::shared_ptr<SelectionManager>& selectionManager);
  const QString& observerId() const { return _observerId; }
  // Called after a change of the selection, for the map to draw its clusters anew.
  void setChangeHandler(std::function<void()> handler) { _changeHandler = std::move(handler); }

  // The bubble for a cluster of that many members whose object members have these ids.
  QImage image(const QStringList& memberObjectIds, int memberCount, double scale);

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

 private:
  ObjectsClusterAnnotationView();

  std::shared_ptr<SelectionManager> _selectionManager;
  const QString _observerId;
  std::function<void()> _changeHandler;
  // Drawn bubbles by count and colours; a bubble is drawn only when a cluster first needs it.
  QHash<QString, QImage> _images;
  double _scale = 0;
};
