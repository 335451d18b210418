#include "server/ObjectListSelection.h"

#include "core/AppUtilities.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/WorldServerData.h"
#include "server/JsonIdList.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using FilterType = FilterData::FilterType;

// Near a pole the longitude half-width grows without bound; the box then spans every longitude.
double longitudeHalfWidth(double latitude, double radius) {
  const double halfWidth =
      radius * 180.0 / (std::cos(latitude * std::numbers::pi / 180.0) * std::numbers::pi * ApproxLocation::earthRadius);
  return std::isfinite(halfWidth) && halfWidth >= 0 ? std::min(halfWidth, 180.0) : 180.0;
}

void forEachGroupId(const std::function<void(const QString&)>& body) {
  WorldServerData::shared()->groups()->forEach(
      [&](const std::shared_ptr<UserGroupServerData>& group) { body(group->groupId()); });
}

}  // namespace

std::vector<ObjectListSelection> ObjectListSelection::forFilter(const std::shared_ptr<FilterData>& filter,
                                                                std::optional<int> limit) {
  std::vector<ObjectListSelection> selections;
  for (auto& box : filter ? locationBoxes(*filter) : std::vector<QJsonObject>{})
    selections.push_back(ObjectListSelection(filter, limit, std::move(box)));
  if (selections.empty()) selections.push_back(ObjectListSelection(filter, limit, std::nullopt));
  return selections;
}

ObjectListSelection::ObjectListSelection(std::shared_ptr<FilterData> filter, std::optional<int> limit,
                                         std::optional<QJsonObject> box)
    : _filter(std::move(filter)), _limit(limit), _box(std::move(box)) {
  if (_filter) _obligatoryIds = matchingServerObjectIds(*_filter, _box);
}

QSet<QString> ObjectListSelection::matchingServerObjectIds(const FilterData& filter,
                                                           const std::optional<QJsonObject>& box) {
  QSet<QString> ids;
  const std::optional<QStringList> languages =
      filter.isFilterSet(FilterType::language) ? std::optional(enabledLanguages(filter)) : std::nullopt;
  const std::optional<QStringList> beaconIds = beaconTexts(filter);
  const std::optional<Bounds> bounds = box ? std::optional(boundsOf(*box)) : std::nullopt;
  // Taken under one lock: every list of a run looks at each held object. The place and the beacons first: they leave
  // out most of a city for a list of the places near.
  const auto objects = WorldServerData::shared()->snapshot();
  const auto* points = bounds ? &heldServerPoints(objects) : nullptr;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    const auto& object = objects[index];
    if (!object) continue;
    if (points && !liesInBox((*points)[index], *bounds)) continue;
    if (beaconIds && !hasFirstBeaconAmong(*object, *beaconIds)) continue;
    if (!isAskedFor(*object, filter, languages)) continue;
    const auto score = object->filterScore(filter, true).score;
    if (!score || *score > 0) ids.insert(object->objectId());
  }
  return ids;
}

// The answer prunes every obligatory id it does not list, so only objects that the selection itself asks for
// may be obligatory; the local filter is wider than the selection, for places and beacons (below) and for parents
// and languages. It passes the named parents themselves and all their descendants, while "parentIds" asks for the
// objects whose parent is named. And it keeps an object whose spoken entries are all in languages the visitor does
// not read, which "languages" leaves out. Such objects (among them the one the visitor is at) would otherwise leave
// the world after every list and be fetched again.
bool ObjectListSelection::isAskedFor(const ObjectData& object, const FilterData& filter,
                                     const std::optional<QStringList>& languages) {
  const auto& parentIds = filter.parentObjectIds();
  if (parentIds && filter.isFilterSet(FilterType::parentObject)) {
    const auto parentId = object.tagValue(ObjectData::parentObjectIdTag);
    if (!parentId || !parentIds->contains(*parentId)) return false;
  }
  if (!languages) return true;
  bool namesLanguage = false;
  for (const auto& [mediaId, entry] : object.mediaContainer()->mediaEntryTable()) {
    const auto language = entry ? entry->tagValue(TaggableData::languageKey) : std::nullopt;
    if (!language) continue;
    if (*language == independentLanguageId() || languages->contains(*language)) return true;
    namesLanguage = true;
  }
  return !namesLanguage;
}

ObjectListSelection::Bounds ObjectListSelection::boundsOf(const QJsonObject& box) {
  return {box.value(QStringLiteral("minLat")).toDouble(), box.value(QStringLiteral("maxLat")).toDouble(),
          box.value(QStringLiteral("minLong")).toDouble(), box.value(QStringLiteral("maxLong")).toDouble()};
}

std::vector<LocationArea> ObjectListSelection::serverPoints(const ObjectData& object) {
  // Objects and activators name their point with the same tag.
  if (const auto own = object.locationArea(ActivatorData::objectCoordsKey)) return {*own};
  std::vector<LocationArea> points;
  for (const auto& [activatorId, activator] : object.activators()) {
    if (const auto point = activator ? activator->locationArea(ActivatorData::objectCoordsKey) : std::nullopt)
      points.push_back(*point);
  }
  return points;
}

// Reading the points is most of the work of a list over a place; the lists of a run come one after the other on the
// main thread, with no change of the objects between them.
const std::vector<std::vector<LocationArea>>& ObjectListSelection::heldServerPoints(
    const std::vector<std::shared_ptr<ObjectData>>& objects) {
  static qint64 readAt = -1;
  static std::vector<std::vector<LocationArea>> points;
  const qint64 position = WorldServerData::shared()->objectChanges().position();
  if (position == readAt && points.size() == objects.size()) return points;
  points.clear();
  points.reserve(objects.size());
  for (const auto& object : objects) points.push_back(object ? serverPoints(*object) : std::vector<LocationArea>{});
  readAt = position;
  return points;
}

// The server places an object at one point, its own or else one of its activators', and lists it for a box only
// when that point lies inside. The local filter passes an object whose area, or any activator's area, overlaps the
// circle, which reaches past the box by the radii, and places a picture where it was taken, which the server does
// not know. Which activator the server takes for an object without a point of its own is its affair, so all of
// them must lie inside. The bounds are compared as the server compares them, with the numbers sent.
bool ObjectListSelection::liesInBox(const std::vector<LocationArea>& points, const Bounds& bounds) {
  const auto inside = [&bounds](const LocationArea& point) {
    return point.latitude >= bounds.minLatitude && point.latitude <= bounds.maxLatitude &&
           point.longitude >= bounds.minLongitude && point.longitude <= bounds.maxLongitude;
  };
  return !points.empty() && std::all_of(points.begin(), points.end(), inside);
}

// The server lists an object for beacons by the first beacon of its activators' ranges alone, as the text it was
// given, while the local filter passes every beacon of a range; an object seen by another beacon of its range
// would otherwise leave the world while the visitor stands by it.
bool ObjectListSelection::hasFirstBeaconAmong(const ObjectData& object, const QStringList& beaconIds) {
  return std::any_of(object.activators().begin(), object.activators().end(), [&beaconIds](const auto& entry) {
    const auto first = entry.second ? entry.second->tagValue(ActivatorData::beaconIdKey) : std::nullopt;
    return first && beaconIds.contains(*first);
  });
}

QStringList ObjectListSelection::enabledLanguages(const FilterData& filter) {
  QStringList languages;
  for (const auto& language : SettingsManager::shared()->filterLanguages(filter)) {
    if (filter.isLanguageEnabled(language.id)) languages.append(language.id);
  }
  return languages;
}

QJsonObject ObjectListSelection::payload() const {
  QJsonObject payload{{QStringLiteral("obligatoryIds"), arrayOf(_obligatoryIds)}};
  if (_filter) payload.insert(QStringLiteral("select"), select());
  return payload;
}

QJsonObject ObjectListSelection::select() const {
  QJsonObject select;
  addOwnCriteria(select);
  addLocationBox(select);
  addGroups(select);
  addContentFlags(select);
  addObjectIds(select);
  addLanguages(select);
  if (const auto limit = askedLimit()) select.insert(QStringLiteral("limit"), *limit);
  return select;
}

std::optional<int> ObjectListSelection::askedLimit() const {
  if (!_filter || !_limit) return std::nullopt;
  // With a box the server is asked for more, and the radius test trims the answer.
  return _box ? *_limit * 2 : *_limit;
}

void ObjectListSelection::addOwnCriteria(QJsonObject& select) const {
  if (_filter->enabledOnly()) select.insert(QStringLiteral("enabledOnly"), true);
  if (const auto& code = _filter->foreignCode()) select.insert(QStringLiteral("foreignCode"), *code);
  if (const auto& creators = _filter->creatorIds()) select.insert(QStringLiteral("creators"), arrayOf(*creators));
  if (const auto beacons = beaconTexts(*_filter))
    select.insert(QStringLiteral("beaconIds"), QJsonArray::fromStringList(*beacons));
}

void ObjectListSelection::addLocationBox(QJsonObject& select) const {
  if (_box) select.insert(QStringLiteral("locationBox"), *_box);
}

std::optional<QStringList> ObjectListSelection::beaconTexts(const FilterData& filter) {
  const auto& beacons = filter.beaconIds();
  if (!beacons) return std::nullopt;
  QList<int> numbers(beacons->begin(), beacons->end());
  std::sort(numbers.begin(), numbers.end());
  QStringList texts;
  for (const int number : numbers) texts.append(QString::number(number));
  return texts;
}

std::vector<QJsonObject> ObjectListSelection::locationBoxes(const FilterData& filter) {
  const auto& area = filter.locationArea();
  if (!area) return {};
  const double latitudeHalfWidth = area->radius * latitudeDegreesPerMetre;
  const auto box = [&](double minLong, double maxLong) {
    return QJsonObject{{QStringLiteral("minLat"), std::max(area->latitude - latitudeHalfWidth, -90.0)},
                       {QStringLiteral("maxLat"), std::min(area->latitude + latitudeHalfWidth, 90.0)},
                       {QStringLiteral("minLong"), minLong},
                       {QStringLiteral("maxLong"), maxLong}};
  };
  const double halfWidth = longitudeHalfWidth(area->latitude, area->radius);
  if (halfWidth >= 180.0) return {box(-180.0, 180.0)};
  const double longitude = std::remainder(area->longitude, 360.0);
  const double minLong = longitude - halfWidth;
  const double maxLong = longitude + halfWidth;
  if (minLong < -180.0) return {box(minLong + 360.0, 180.0), box(-180.0, maxLong)};
  if (maxLong > 180.0) return {box(minLong, 180.0), box(-180.0, maxLong - 360.0)};
  return {box(minLong, maxLong)};
}

void ObjectListSelection::addGroups(QJsonObject& select) const {
  if (!_filter->isFilterSet(FilterType::groups)) return;
  QJsonArray included;
  QJsonArray excluded;
  forEachGroupId([&](const QString& groupId) {
    ServerDataRequest::classifyGroupForObjectList(groupId, *_filter, included, excluded);
  });
  switch (_filter->groupDefaultMode()) {
    case FilterData::GroupDefaultMode::enabled:
      select.insert(QStringLiteral("excludedGroups"), excluded);
      break;
    case FilterData::GroupDefaultMode::anyPublic:
      included.append(QStringLiteral("anyPublic"));
      select.insert(QStringLiteral("excludedGroups"), excluded);
      [[fallthrough]];
    case FilterData::GroupDefaultMode::disabled:
      select.insert(QStringLiteral("userGroups"), included);
      select.insert(QStringLiteral("includedGroups"), included);
      break;
  }
}

void ObjectListSelection::addContentFlags(QJsonObject& select) const {
  if (!_filter->isFilterSet(FilterType::contentFlags)) return;
  QJsonObject excludedTypes;
  QJsonObject includedTypes;
  forEachGroupId([&](const QString& groupId) {
    QStringList excluded;
    QStringList obligatory;
    _filter->obligatoryAndExcludedFlagIds(groupId, excluded, obligatory);
    if (!excluded.isEmpty()) excludedTypes.insert(groupId, QJsonArray::fromStringList(excluded));
    if (!obligatory.isEmpty()) includedTypes.insert(groupId, QJsonArray::fromStringList(obligatory));
  });
  if (!excludedTypes.isEmpty()) select.insert(QStringLiteral("excludedContentType"), excludedTypes);
  if (!includedTypes.isEmpty()) select.insert(QStringLiteral("includedContentType"), includedTypes);
}

void ObjectListSelection::addObjectIds(QJsonObject& select) const {
  if (const auto& ids = _filter->parentObjectIds(); ids && _filter->isFilterSet(FilterType::parentObject))
    select.insert(QStringLiteral("parentIds"), arrayOf(*ids));
  if (const auto& ids = _filter->activationObjectIds(); ids && _filter->isFilterSet(FilterType::activationObject))
    select.insert(QStringLiteral("activationObjectIds"), arrayOf(*ids));
}

void ObjectListSelection::addLanguages(QJsonObject& select) const {
  if (!_filter->isFilterSet(FilterType::language)) return;
  select.insert(QStringLiteral("languages"), QJsonArray::fromStringList(enabledLanguages(*_filter)));
}
