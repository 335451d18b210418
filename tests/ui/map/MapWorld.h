/*
 * Fills the shared world stores with objects made from an id, an optional coordinate and a list of
 * activators, so that a map has something to show. serverObject decodes a JSON description and
 * adds the result to WorldServerData. localObject goes through serverObject first, then adds a
 * local copy of that object to WorldLocalData. giveAvatar can afterwards draw a picture for such a
 * copy.
 */
#pragma once

#include "model/AcquisitionInfo.h"
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "model/LocationArea.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QPainter>

#include <optional>
#include <vector>

// The user's objects for the map's tests: each is the local copy of a published object, so that its
// location and activators come from its master as they do for most objects of a user.
namespace MapWorld {

inline const QGeoCoordinate origin(48.1372, 11.5756);

struct Activator {
  QString activatorId;
  std::optional<QGeoCoordinate> recordedAt;  // where the device stood; none for a code activator
};

// Puts a publicly accessible group under noGroupId into the server store; the objects built below
// name no group in their JSON.
inline void prepare() {
  const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  WorldServerData::shared()->groups()->insert(group);
}

inline QJsonObject activatorJson(const Activator& activator) {
  QJsonObject json{{"activatorId", activator.activatorId}, {"creationTime", 1000}, {"rank", QJsonValue::Null}};
  // A code activator returns here with its own id as ForeignCode and without acquisitionData. Any
  // other is tagged as a sight and carries the device's coordinate in its encoded acquisition.
  if (!activator.recordedAt) {
    json.insert("tags", QJsonObject{{"ActivatorType", "code"}, {"ForeignCode", activator.activatorId}});
    return json;
  }
  json.insert("tags", QJsonObject{{"ActivatorType", "sight"}});
  auto info = AcquisitionInfo::create();
  info->deviceLocation = ApproxLocation::create();
  info->deviceLocation->latitude = activator.recordedAt->latitude();
  info->deviceLocation->longitude = activator.recordedAt->longitude();
  QJsonObject acquisition;
  ActivatorData::AcquisitionData::create(*info, QPointF(320, 240), 100.0F)->encode(acquisition);
  json.insert("acquisitionData", acquisition);
  return json;
}

inline std::shared_ptr<ObjectServerData> serverObject(const QString& objectId, std::optional<QGeoCoordinate> at,
                                                      const std::vector<Activator>& activators = {},
                                                      const QString& objectClass = QStringLiteral("painting")) {
  QJsonObject tags{{"ObjectClass", objectClass}, {"Description", "Object " + objectId}};
  // Without a coordinate the tag is absent rather than empty, so only the activators can then tell
  // where the object is.
  if (at) tags.insert("ObjectCoords", LocationArea{at->latitude(), at->longitude(), 10}.tagText());
  QJsonObject activatorsJson;
  // The entries are keyed by activatorId, so of two activators with the same id the later replaces
  // the earlier.
  for (const auto& activator : activators) activatorsJson.insert(activator.activatorId, activatorJson(activator));
  auto object = ObjectServerData::create();
  object->decode(QJsonObject{{"objectId", objectId},
                             {"serverRevision", 1},
                             {"creationTime", 1000},
                             {"rank", QJsonValue::Null},
                             {"tags", tags},
                             {"activators", activatorsJson},
                             {"mediaEntries", QJsonObject{}}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return object;
}

inline std::shared_ptr<ObjectLocalData> localObject(const QString& objectId, std::optional<QGeoCoordinate> at,
                                                    const std::vector<Activator>& activators = {},
                                                    const QString& objectClass = QStringLiteral("painting")) {
  // The published object has to exist first, because the copy is made from it.
  auto copy = ObjectLocalData::createLocalCopy(serverObject(objectId, at, activators, objectClass));
  WorldLocalData::shared()->addObject(copy);
  return copy;
}

// A picture of one colour, kept as the object's best sighting, which the avatar falls back to.
inline void giveAvatar(ObjectLocalData& object, const QColor& color, QSize size = QSize(80, 80)) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(color);
  QPainter painter(&picture);
  painter.setPen(QPen(Qt::white, 4));
  // The ring keeps 10 pixels from each edge: at 80 by 80 it is 60 wide. A side of 20 or less
  // leaves no ring to draw.
  painter.drawEllipse(QRect(QPoint(10, 10), size - QSize(20, 20)));
  painter.end();
  // The shorter side bounds the circle handed over: 80 by 80 gives centre (40, 40) and radius 40.
  const double side = std::min(size.width(), size.height());
  object.updateBestRecognition(picture, 1.0, size.width() / 2.0, size.height() / 2.0, side / 2);
}

}  // namespace MapWorld
