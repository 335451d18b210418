#pragma once

#include "sensing/PhysicalObjectsManager.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// Which visible object the scan screen's aim points at: the one nearest the frame centre, closer than
// 100 pixels, whose size fits the aim (more than 0.3 and less than 2 aim radii), so that a picture far
// away or filling the whole view is not taken for the one in the aim.
class PointedObjectFinder {
 public:
  static constexpr double maxCentreDistance = 100;
  static constexpr double minSizeRatio = 0.3;
  static constexpr double maxSizeRatio = 2;

  // The aim's radius in frame pixels.
  static double aimRadius(QSizeF frameSize, double aimRelativeSize);
  // The key of the pointed object; on equal distances the first in key order.
  static std::optional<QString> pointedObject(const PhysicalObjectsManager::VisibleObjects& visibleObjects,
                                              QSizeF frameSize, QPointF frameCenter, double aimRelativeSize);
};
