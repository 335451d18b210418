/*
 * One pass over the visible objects drops those whose size does not fit the aim radius and keeps
 * the nearest of the rest.
 */
#include "ui/camera/PointedObjectFinder.h"

#include "sensing/VisibleObjectData.h"

#include <algorithm>
#include <cmath>

double PointedObjectFinder::aimRadius(QSizeF frameSize, double aimRelativeSize) {
  // The shorter side counts, so turning the frame keeps the radius: 1920 x 1080 at relative size
  // 0.5 gives 1080 * 0.4 * 0.5 = 216.
  return std::min(frameSize.width(), frameSize.height()) * 0.4 * aimRelativeSize;
}

std::optional<QString> PointedObjectFinder::pointedObject(const PhysicalObjectsManager::VisibleObjects& visibleObjects,
                                                          QSizeF frameSize, QPointF frameCenter,
                                                          double aimRelativeSize) {
  const double radius = aimRadius(frameSize, aimRelativeSize);
  // A zero radius would make the size ratio below a division by zero.
  if (radius <= 0) return std::nullopt;
  std::optional<QString> pointed;
  auto nearest = static_cast<float>(maxCentreDistance);
  for (const auto& [key, visible] : visibleObjects) {
    if (!visible) continue;
    // Compared in single precision, so that a picture of exactly 0.3 or 2 aim radii stays out.
    const float ratio = static_cast<float>(visible->size) / static_cast<float>(radius);
    // For a radius of 200, sizes strictly between 60 and 400 pass.
    if (ratio <= static_cast<float>(minSizeRatio) || ratio >= static_cast<float>(maxSizeRatio)) continue;
    const auto dx = static_cast<float>(visible->position.x() - frameCenter.x());
    const auto dy = static_cast<float>(visible->position.y() - frameCenter.y());
    const float distance = std::sqrt(dx * dx + dy * dy);
    // As nearest starts at the limit, an object exactly 100 pixels away is dropped too.
    if (distance < nearest) {
      nearest = distance;
      pointed = key;
    }
  }
  return pointed;
}
