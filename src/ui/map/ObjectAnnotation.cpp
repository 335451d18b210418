#include "ui/map/ObjectAnnotation.h"

#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"

std::optional<ObjectAnnotation> ObjectAnnotation::fromObjectId(const QString& objectId) {
  const auto object = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  if (!object) return std::nullopt;
  // The local object falls back to its master's location by itself.
  const auto area = object->location();
  if (!area) return std::nullopt;
  return ObjectAnnotation(object, QGeoCoordinate(area->latitude, area->longitude));
}

ObjectAnnotation::ObjectAnnotation(const std::shared_ptr<ObjectLocalData>& object, const QGeoCoordinate& coordinate)
    : _coordinate(coordinate), _objectId(object->objectId()), _objectData(object) {}

std::shared_ptr<ObjectLocalData> ObjectAnnotation::objectData() const {
  auto object = _objectData.lock();
  // Another screen may still hold an object that the user has removed; the map must not offer it.
  if (!object || WorldLocalData::shared()->findObject(_objectId) != object) return nullptr;
  return object;
}
