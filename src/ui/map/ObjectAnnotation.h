#pragma once

#include <QGeoCoordinate>
#include <QString>

#include <memory>
#include <optional>

class ObjectLocalData;

// One of the user's own objects on the map, at its location (or its published copy's).
class ObjectAnnotation {
 public:
  // None for an id that names no local object, or one without a location of its own or of its master.
  static std::optional<ObjectAnnotation> fromObjectId(const QString& objectId);

  const QGeoCoordinate& coordinate() const { return _coordinate; }
  const QString& objectId() const { return _objectId; }
  // The object while it still lives in the local world; null once it was removed from there.
  std::shared_ptr<ObjectLocalData> objectData() const;

 private:
  ObjectAnnotation(const std::shared_ptr<ObjectLocalData>& object, const QGeoCoordinate& coordinate);

  QGeoCoordinate _coordinate;
  QString _objectId;
  std::weak_ptr<ObjectLocalData> _objectData;
};
