/*
 * Builds overlay items and compares them by what is drawn. Qualities are read through the weak
 * sighting pointer at each call, so they can change while the item's own fields stay fixed.
 */
#include "sensing/VisibleObjectData.h"

#include "sensing/DetectedObjectData.h"

#include <algorithm>

std::shared_ptr<VisibleObjectData> VisibleObjectData::create(std::weak_ptr<DetectedObjectData> detectedData,
                                                             QPointF position, double size, double angle,
                                                             ObjectType type, std::optional<QString> activatorId) {
  return std::shared_ptr<VisibleObjectData>(
      new VisibleObjectData(std::move(detectedData), position, size, angle, type, std::move(activatorId)));
}

double VisibleObjectData::quality() const {
  // Locking keeps the sighting alive during the read, even if its last other owner lets go
  // meanwhile.
  const auto sighting = detectedData.lock();
  return sighting ? sighting->recogQuality : 1.0;
}

double VisibleObjectData::currentQuality() const {
  const auto sighting = detectedData.lock();
  return sighting ? sighting->currentQuality(QDateTime::currentDateTimeUtc()) : 1.0;
}

bool VisibleObjectData::operator==(const VisibleObjectData& other) const {
  return position.x() == other.position.x() && position.y() == other.position.y() && size == other.size &&
         type == other.type;
}

bool VisibleObjectData::sameItems(const Map& a, const Map& b) {
  // Both maps iterate in key order, so one pass pairs equal ids; differing lengths answer false.
  // Items are dereferenced, so none may be null.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first && *x.second == *y.second; });
}
