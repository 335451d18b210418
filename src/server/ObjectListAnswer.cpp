#include "server/ObjectListAnswer.h"

#include "core/FileSystemManager.h"
#include "model/FilterData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "server/Acknowledgement.h"
#include "server/GeodesicDistance.h"
#include "server/ServerDataRequest.h"

ObjectListAnswer::ObjectListAnswer(QString name, std::shared_ptr<FilterData> filter, std::optional<int> limit,
                                   QSet<QString> obligatoryIds, std::optional<int> askedLimit)
    : _name(std::move(name)),
      _filter(std::move(filter)),
      _limit(limit),
      _obligatoryIds(std::move(obligatoryIds)),
      _askedLimit(askedLimit) {}

ObjectListAnswer::Result ObjectListAnswer::apply(const QJsonArray& items) {
  const auto record = Acknowledgement(items).record();
  if (!record || !record->value(QStringLiteral("objectList")).isArray()) {
    Log::print(QStringLiteral("Error: Object request failed: ") + Log::outside(_name));
    return {DataRequestStatus::failed, {}};
  }
  // A refusal may carry an empty list; reading it would prune everything the filter matches.
  if (const auto response = Acknowledgement::string(*record, Acknowledgement::responseKey);
      response && !Acknowledgement::isOk(response)) {
    Log::print(QStringLiteral("Error: Object request refused: ") + Log::outside(_name));
    return {DataRequestStatus::damaged, {}};
  }
  const QJsonArray list = record->value(QStringLiteral("objectList")).toArray();
  // Refused whole: a cut list would prune the objects it leaves out.
  if (!Acknowledgement::fitsListLimit(list.size(), QStringLiteral("Object list ") + Log::outside(_name)))
    return {DataRequestStatus::damaged, {}};
  Log::print(QStringLiteral("Got %1 object(s): %2").arg(list.size()).arg(Log::outside(_name)));
  DataRequestProtocol::ObjectInfos objects;
  for (const QJsonValue element : list) readElement(element, objects);
  if (_obligatoryIds.isEmpty()) return {DataRequestStatus::success, std::move(objects)};
  // The server cut a full list at the limit in an order of its own: what it left out may still be there. Pruned, it
  // would be fetched again by the next list that names it (a list of the places near a museum whose children fill
  // the museum's list), and removed again, with its files, at every run.
  if (_askedLimit && list.size() >= *_askedLimit) {
    Log::print(QStringLiteral("Object list %1 came back full: %2 held object(s) it does not name are kept")
                   .arg(Log::outside(_name))
                   .arg(_obligatoryIds.size()));
  } else {
    pruneUnlisted();
  }
  return {DataRequestStatus::success, std::move(objects)};
}

void ObjectListAnswer::readElement(const QJsonValue& element, DataRequestProtocol::ObjectInfos& objects) {
  if (!element.isObject()) {
    Log::print(QStringLiteral("Received wrong object structure - unknown format"));
    return;
  }
  const QJsonObject json = element.toObject();
  const auto objectId = Acknowledgement::string(json, QStringLiteral("objectId"));
  // An id that could never name an object's file is no object id.
  if (!objectId || !FileSystemManager::isSafeFileName(*objectId)) {
    Log::print(QStringLiteral("Received wrong object structure - no objectId"));
    return;
  }
  _obligatoryIds.remove(*objectId);
  if ((_limit && _accepted >= *_limit) || !isWithinRadius(json)) return;
  const QJsonValue rank = json.value(QStringLiteral("rank"));
  objects[*objectId] = DataRequestObjectInfo{Acknowledgement::integer(json, Acknowledgement::revisionKey).value_or(1),
                                             nullptr, rank.isDouble() ? rank.toDouble() : 0.5};
  ++_accepted;
}

bool ObjectListAnswer::isWithinRadius(const QJsonObject& element) const {
  if (!_filter) return true;
  const std::optional<LocationArea> area = _filter->locationArea();
  if (!area) return true;
  const QJsonObject location = element.value(QStringLiteral("location")).toObject();
  const QJsonValue latitude = location.value(QStringLiteral("latitude"));
  const QJsonValue longitude = location.value(QStringLiteral("longitude"));
  if (!latitude.isDouble() || !longitude.isDouble()) return true;
  return GeodesicDistance::metres(area->latitude, area->longitude, latitude.toDouble(), longitude.toDouble()) <=
         area->radius;
}

void ObjectListAnswer::pruneUnlisted() const {
  WorldLocalData::shared()->performChanges(false, false, [this] {
    WorldServerData::shared()->performChanges(false, false,
                                              [this] { ServerDataRequest::removeObjects(_obligatoryIds); });
  });
}
