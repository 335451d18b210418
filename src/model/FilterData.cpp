/*
 * Holds the criteria that decide which items are shown, some of which fall back to a master filter
 * when this one has no entry. The setters store language, target type and group switches where
 * they differ from the inherited answer, and reads go up the master chain until an entry or a
 * default decides. Flag states also draw on the presets and defaults of the group, and matching
 * applies them to an item. A flattened copy resolves the chain into one filter without a master.
 * Encoding writes this filter's own entries, and decoding fills a temporary filter first.
 */
#include "model/FilterData.h"

#include "core/DecodingError.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "core/ReferenceDate.h"
#include "model/LocationServices.h"
#include "model/ObjectData.h"
#include "model/TaggableData.h"
#include "model/UserGroupData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldServerData.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The position of a text is the numeric value of its enumerator, used in both directions: rawValue
// indexes the array, and enumFromRawValue casts the found position back. "avoid" stands at 3 and
// so reads as the enumerator with value 3. encode writes these texts, so rewording a filter state
// would make decode reject filters that hold the old text.
const std::array<QString, 5> filterStateTexts{"obligatory", "prefer", "irrelevant", "avoid", "exclude"};
const std::array<QString, 3> languageDefaultModeTexts{"disabled", "enabled", "known"};
const std::array<QString, 3> groupDefaultModeTexts{"disabled", "enabled", "anyPublic"};

// The comparison is exact, including case, and an unknown text gives no value instead of a
// default. That leaves the choice to the caller: readState fails on it, readLanguageDefaultMode
// falls back.
template <class Enum, size_t count>
std::optional<Enum> enumFromRawValue(const std::array<QString, count>& texts, const QString& text) {
  const auto found = std::find(texts.begin(), texts.end(), text);
  if (found == texts.end()) return std::nullopt;
  return static_cast<Enum>(found - texts.begin());
}

// The selections offer the empty value (items without the tag) beside the object classes and roles;
// holding all of them is the same as no restriction.
QStringList selectableValues(const auto& values) {
  QStringList texts{QString()};
  for (const auto value : values) texts.append(ObjectData::rawValue(value));
  return texts;
}
const QStringList selectableObjectClasses = selectableValues(ObjectData::objectClassList());
const QStringList selectableActivationRoles = selectableValues(ObjectData::activationRoleList());

// The kinds that hasActiveCriteria asks. activationRole, targetType and beaconId are not among
// them, so a restriction of one of these kinds does not by itself make a filter count as active.
constexpr std::array activeCriteriaKinds{
    FilterData::FilterType::enabledOnlyFlag,   FilterData::FilterType::favouriteOnlyFlag,
    FilterData::FilterType::activationTime,    FilterData::FilterType::location,
    FilterData::FilterType::objectClass,       FilterData::FilterType::activationObject,
    FilterData::FilterType::relatedObject,     FilterData::FilterType::parentObject,
    FilterData::FilterType::language,          FilterData::FilterType::contentFlags,
    FilterData::FilterType::accessingTime,     FilterData::FilterType::creationTime,
    FilterData::FilterType::recordingDuration, FilterData::FilterType::creators,
    FilterData::FilterType::groups,            FilterData::FilterType::search,
    FilterData::FilterType::foreignCode};

// The result is null while there is no group list and can be null for an id the list does not
// know, so callers test it before use.
std::shared_ptr<UserGroupData> knownGroup(const QString& groupId) {
  const auto groups = WorldServerData::shared()->groups();
  return groups ? (*groups)[groupId] : nullptr;
}

// Tells a missing key from a stored false or empty value, which operator[] could not, and adds
// nothing to the map. The pointer leads into the map and is good only until that entry is erased
// or the map goes away.
template <class Map>
const typename Map::mapped_type* entry(const Map& map, const typename Map::key_type& key) {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

// Only the exact text "true" sets a flag. An own entry decides even without a value; the master's own tags are
// asked only when the item lacks the key.
bool isContentFlagSet(const TaggableData& item, const QString& flagId) {
  const QString key = TaggableData::contentFlagPrefixKey + flagId;
  const auto master = std::dynamic_pointer_cast<const TaggableData>(item.master());
  const TaggableData::Tags& tags = item.tags().contains(key) || !master ? item.tags() : master->tags();
  const auto* value = entry(tags, key);
  return value && *value == TaggableData::trueValue;
}

// An unset value becomes an explicit null, not a left-out key, because readNullable throws when
// the key is absent and takes null as unset.
QJsonValue toJson(const std::optional<bool>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
QJsonValue toJson(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
QJsonValue toJson(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

QJsonValue toJson(const std::optional<QDateTime>& date) {
  return date ? QJsonValue(ReferenceDate::secondsSinceReferenceDate(*date)) : QJsonValue();
}

// QSet has no stable order, so the members are sorted; otherwise the same filter could be written
// differently from one run to the next. An unset selection gives null and an empty set gives an
// empty array. The two must stay apart: for the object classes the first means no restriction and
// the second admits nothing.
QJsonValue toJson(const std::optional<QSet<QString>>& set) {
  if (!set) return {};
  QStringList members(set->begin(), set->end());
  members.sort();
  return QJsonArray::fromStringList(members);
}

QJsonValue toJson(const std::optional<QSet<int>>& set) {
  if (!set) return {};
  std::vector<int> members(set->begin(), set->end());
  std::sort(members.begin(), members.end());
  QJsonArray array;
  for (const int member : members) array.append(member);
  return array;
}

template <class Map, class Convert>
QJsonObject toJsonObject(const Map& map, Convert convert) {
  QJsonObject object;
  for (const auto& [key, value] : map) object.insert(key, convert(value));
  return object;
}

QJsonValue toJson(const std::optional<LocationArea>& area) { return area ? QJsonValue(area->toJson()) : QJsonValue(); }


// The readers below share this choice of error: a null where a Bool is needed is reported as a
// missing value, a text in its place as a wrong type.
DecodingError wrongValue(const QString& type, const QJsonValue& value, const QStringList& path) {
  return value.isNull() ? DecodingError::valueNotFound(type, path) : DecodingError::typeMismatch(type, path);
}

bool readBool(const QJsonValue& value, const QStringList& path) {
  if (!value.isBool()) throw wrongValue(QStringLiteral("Bool"), value, path);
  return value.toBool();
}

double readDouble(const QJsonValue& value, const QStringList& path) {
  if (!value.isDouble()) throw wrongValue(QStringLiteral("Double"), value, path);
  return value.toDouble();
}

QString readString(const QJsonValue& value, const QStringList& path) {
  if (!value.isString()) throw wrongValue(QStringLiteral("String"), value, path);
  return value.toString();
}

// JSON numbers arrive as doubles, so a whole value within range is made sure of before the cast,
// which would be undefined for a value outside int. 3.0 gives 3, while 3.5 and 2147483648 are
// rejected.
int readInt(const QJsonValue& value, const QStringList& path) {
  const double number = readDouble(value, path);
  if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    throw DecodingError::dataCorrupted(
        path, QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(QString::number(number, 'g', 17)));
  return static_cast<int>(number);
}

QDateTime readDate(const QJsonValue& value, const QStringList& path) {
  return JsonDecoding::dateFromReferenceSeconds(readDouble(value, path), path);
}

QJsonObject readObject(const QJsonValue& value, const QStringList& path) {
  if (!value.isObject()) throw wrongValue(QStringLiteral("Dictionary<String, Any>"), value, path);
  return value.toObject();
}

FilterData::FilterState readState(const QJsonValue& value, const QStringList& path) {
  const QString text = readString(value, path);
  const auto state = FilterData::filterStateFromRawValue(text);
  if (!state)
    throw DecodingError::dataCorrupted(
        path, QStringLiteral("Cannot initialize FilterState from invalid String value %1").arg(text));
  return *state;
}

FilterData::GroupDefaultMode readGroupDefaultMode(const QJsonValue& value, const QStringList& path) {
  const QString text = readString(value, path);
  const auto mode = FilterData::groupDefaultModeFromRawValue(text);
  if (!mode)
    throw DecodingError::dataCorrupted(
        path, QStringLiteral("Cannot initialize GroupDefaultMode from invalid String value %1").arg(text));
  return *mode;
}

// One unreadable member fails the whole set, and its position goes into the path: a number in
// third place under "creatorIds" is reported at "creatorIds", "Index 2". Repeated members collapse
// into one.
template <class Member>
QSet<Member> readSet(const QJsonValue& value, const QStringList& path,
                     Member (*readMember)(const QJsonValue&, const QStringList&)) {
  if (!value.isArray()) throw wrongValue(QStringLiteral("Array<Any>"), value, path);
  QSet<Member> set;
  const QJsonArray array = value.toArray();
  for (qsizetype index = 0; index < array.size(); ++index)
    set.insert(readMember(array.at(index), path + QStringList{QStringLiteral("Index %1").arg(index)}));
  return set;
}

QSet<QString> readStringSet(const QJsonValue& value, const QStringList& path) {
  return readSet(value, path, readString);
}
QSet<int> readIntSet(const QJsonValue& value, const QStringList& path) { return readSet(value, path, readInt); }

// Each level adds its key to the path, so with readStateMap as the entry reader a bad state under
// "flagsFilter" is reported with the group id and the flag id that lead to it.
template <class Value>
std::map<QString, Value> readMap(const QJsonValue& value, const QStringList& path,
                                 Value (*readEntry)(const QJsonValue&, const QStringList&)) {
  std::map<QString, Value> map;
  const QJsonObject object = readObject(value, path);
  for (auto item = object.begin(); item != object.end(); ++item)
    map[item.key()] = readEntry(item.value(), path + QStringList{item.key()});
  return map;
}

std::map<QString, bool> readBoolMap(const QJsonValue& value, const QStringList& path) {
  return readMap(value, path, readBool);
}
std::map<QString, QString> readStringMap(const QJsonValue& value, const QStringList& path) {
  return readMap(value, path, readString);
}
std::map<QString, FilterData::FilterState> readStateMap(const QJsonValue& value, const QStringList& path) {
  return readMap(value, path, readState);
}
std::map<QString, std::map<QString, FilterData::FilterState>> readFlagsFilter(const QJsonValue& value,
                                                                              const QStringList& path) {
  return readMap(value, path, readStateMap);
}

QJsonValue presentValue(const QJsonObject& json, const QString& key) {
  const auto found = json.constFind(key);
  if (found == json.constEnd()) throw DecodingError::keyNotFound(key, {});
  return *found;
}

// An absent key throws in presentValue, and a null is handed to the reader, which refuses it.
// These keys must therefore be there with a real value; a map without entries has to be written as
// an empty object.
template <class T>
T readRequired(const QJsonObject& json, const QString& key, T (*read)(const QJsonValue&, const QStringList&)) {
  return read(presentValue(json, key), {key});
}

template <class T>
std::optional<T> readNullable(const QJsonObject& json, const QString& key,
                              T (*read)(const QJsonValue&, const QStringList&)) {
  const QJsonValue value = presentValue(json, key);
  if (value.isNull()) return std::nullopt;
  return read(value, {key});
}

// Older or hand-edited files may lack these two; they fall back instead of failing the whole filter. A value
// that is there but cannot be read is noted, since the fallback would replace it at the next save.
FilterData::LanguageDefaultMode readLanguageDefaultMode(const QJsonObject& json, const CodingContext& context) {
  const QString key = QStringLiteral("languageDefaultMode");
  const QJsonValue value = json.value(key);
  if (value.isUndefined() || value.isNull()) return FilterData::LanguageDefaultMode::known;
  // toString gives an empty text for anything but a string, so a number here matches no mode and
  // is noted like an unknown word.
  if (const auto mode = FilterData::languageDefaultModeFromRawValue(value.toString())) return *mode;
  context.noteLeftOut({key}, QStringLiteral("Cannot initialize LanguageDefaultMode from this value"));
  return FilterData::LanguageDefaultMode::known;
}

std::optional<LocationArea> readLocationArea(const QJsonObject& json, const CodingContext& context) {
  const QString key = QStringLiteral("locationArea");
  const QJsonValue value = json.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  try {
    return LocationArea::fromJson(readObject(value, {key}), {key});
  } catch (const DecodingError& error) {
    context.noteLeftOut(error);
    return std::nullopt;
  }
}

}  // namespace

QString FilterData::rawValue(FilterState state) { return filterStateTexts[static_cast<size_t>(state)]; }

std::optional<FilterData::FilterState> FilterData::filterStateFromRawValue(const QString& text) {
  return enumFromRawValue<FilterState>(filterStateTexts, text);
}

QString FilterData::localizedText(FilterState state) {
  return localizedString(rawValue(state), QStringLiteral("Filter"));
}

QString FilterData::rawValue(LanguageDefaultMode mode) { return languageDefaultModeTexts[static_cast<size_t>(mode)]; }

std::optional<FilterData::LanguageDefaultMode> FilterData::languageDefaultModeFromRawValue(const QString& text) {
  return enumFromRawValue<LanguageDefaultMode>(languageDefaultModeTexts, text);
}

QString FilterData::rawValue(GroupDefaultMode mode) { return groupDefaultModeTexts[static_cast<size_t>(mode)]; }

std::optional<FilterData::GroupDefaultMode> FilterData::groupDefaultModeFromRawValue(const QString& text) {
  return enumFromRawValue<GroupDefaultMode>(groupDefaultModeTexts, text);
}

// The language default mode is copied from the master once, so a later change of the master's mode
// does not reach this filter. The switch entries differ in this, as they are looked up in the
// master at each read. Without a master the mode is known.
FilterData::FilterData(const std::shared_ptr<FilterData>& masterData)
    : _masterData(masterData),
      _languageDefaultMode(masterData ? masterData->_languageDefaultMode : LanguageDefaultMode::known) {}

// Enables exactly the given groups. Having the mode disabled as its own also stops
// isGroupEnabledByDefault from asking the master, so a group the master allows stays off here
// unless it is listed.
FilterData::FilterData(const QSet<QString>& groupIds, const std::shared_ptr<FilterData>& masterData)
    : _masterData(masterData),
      _languageDefaultMode(masterData ? masterData->_languageDefaultMode : LanguageDefaultMode::enabled),
      _groupDefaultMode(GroupDefaultMode::disabled) {
  // No group is enabled by default in this mode, so each given one needs its entry.
  for (const auto& groupId : groupIds) _groupIds[groupId] = true;
}

std::shared_ptr<FilterData> FilterData::createWithActivationRoles(const QSet<QString>& activationRoles) {
  auto filter = create(GroupDefaultMode::enabled, LanguageDefaultMode::known);
  filter->_activationRoles = activationRoles;
  return filter;
}

// The copy must admit what this filter admits, so what the master chain supplies (target types, languages,
// groups, flag states and presets) is resolved into the copy's own storage. The location area is taken
// without asking for its name again.
std::shared_ptr<FilterData> FilterData::makeFlattenedCopy() const {
  auto copy = create(std::nullopt, _languageDefaultMode);
  // The resolved answers are taken for the two flags, since the copy has no master to ask. The
  // time limits, selections and texts further down are copied as this filter stores them.
  copy->_enabledOnly = enabledOnly();
  copy->_favouriteOnly = favouriteOnly();
  copy->_minActivationTime = _minActivationTime;
  copy->_maxActivationTime = _maxActivationTime;
  copy->_objectClasses = _objectClasses;
  copy->_activationRoles = _activationRoles;
  copy->_targetTypes = flattenedTargetTypes();
  copy->_languageEnableMap = flattenedLanguageEnableMap();
  copy->_flagsFilter = flattenedFlagsFilter();
  copy->_minAccessingTime = _minAccessingTime;
  copy->_maxAccessingTime = _maxAccessingTime;
  copy->_minCreationTime = _minCreationTime;
  copy->_maxCreationTime = _maxCreationTime;
  copy->_creatorIds = _creatorIds;
  flattenGroupsInto(*copy);
  copy->_minRecordingDuration = _minRecordingDuration;
  copy->_maxRecordingDuration = _maxRecordingDuration;
  copy->_locationArea = _locationArea;
  copy->_searchText = _searchText;
  copy->_foreignCode = _foreignCode;
  copy->_beaconIds = _beaconIds;
  return copy;
}

// Without a master every target type is enabled, so only the disabled ones need an entry.
std::map<QString, bool> FilterData::flattenedTargetTypes() const {
  auto types = _targetTypes;
  for (const auto type : TaggableData::allTargetTypes) {
    const QString raw = TaggableData::rawValue(type);
    // An own entry is kept even if it says true. Where this filter has no entry and the master
    // says false, the copy gets a false of its own; without it the copy would answer true, the
    // default at the end of a chain.
    if (!types.contains(raw) && !isTargetTypeEnabled(raw)) types[raw] = false;
  }
  return types;
}

// Without a master the preferred languages are inherited; the entries bridge them to what the chain gives.
std::map<QString, bool> FilterData::flattenedLanguageEnableMap() const {
  auto enableMap = _languageEnableMap;
  const QSet<QString> inherited = inheritedLanguageIds();
  const QSet<QString> preferred = UserSettingsDelegate::registered()->allPreferredLanguageIds();
  // For example, with the preferred languages de and en and a master that gives en and fr, the
  // entries become fr true and de false, and the copy again answers en and fr. try_emplace leaves
  // an entry of this filter alone, so a fr switched off here stays off.
  for (const auto& languageId : inherited - preferred) enableMap.try_emplace(languageId, true);
  for (const auto& languageId : preferred - inherited) enableMap.try_emplace(languageId, false);
  return enableMap;
}

// The states this filter itself answers: its own map, with its chosen presets in front.
std::map<QString, std::map<QString, FilterData::FilterState>> FilterData::levelFlagStates() const {
  auto states = _flagsFilter;
  for (const auto& [groupId, presetId] : _flagPresetIds) {
    const auto group = knownGroup(groupId);
    const auto* presetStates = group ? chosenPreset(*group) : nullptr;
    if (!presetStates) continue;
    // This overwrites the own state because groupFlagState also asks the preset before the own
    // map, and the flattened states have to agree with it.
    for (const auto& [flagId, state] : *presetStates) states[groupId][flagId] = state;
  }
  return states;
}

// The nearest filter of the chain that answers a flag wins; the rest is the defaults, which the copy asks
// just as the end of the chain does.
std::map<QString, std::map<QString, FilterData::FilterState>> FilterData::flattenedFlagsFilter() const {
  auto flags = levelFlagStates();
  for (auto master = masterData(); master; master = master->masterData()) {
    for (const auto& [groupId, states] : master->levelFlagStates()) {
      // try_emplace keeps the state of the filter nearest to this one: with avoid here and exclude
      // in the master, the copy holds avoid.
      for (const auto& [flagId, state] : states) flags[groupId].try_emplace(flagId, state);
    }
  }
  return flags;
}

// Group entries are answered down the chain up to the first filter with a default mode, which then decides.
void FilterData::flattenGroupsInto(FilterData& copy) const {
  copy._groupIds = _groupIds;
  copy._groupDefaultMode = _groupDefaultMode;
  for (auto master = masterData(); master && !copy._groupDefaultMode; master = master->masterData()) {
    // The master whose mode ends the walk still contributes its entries, since an entry outranks
    // the mode of the same filter. A group that was set nearer to the copy keeps that nearer
    // answer.
    for (const auto& [groupId, enabled] : master->_groupIds) copy._groupIds.try_emplace(groupId, enabled);
    copy._groupDefaultMode = master->_groupDefaultMode;
  }
}

// An own false is a real answer and hides a master's true. Only an unset value passes the question
// up the chain, and a filter without a master then answers false.
bool FilterData::enabledOnly() const {
  if (_enabledOnly) return *_enabledOnly;
  const auto master = masterData();
  return master ? master->enabledOnly() : false;
}

void FilterData::setEnabledOnly(bool enabledOnly) {
  if (enabledOnly == this->enabledOnly()) return;
  // Only what differs from the master is stored, so that the master's later changes show through.
  const auto master = masterData();
  if (master)
    _enabledOnly = enabledOnly == master->enabledOnly() ? std::nullopt : std::optional<bool>(enabledOnly);
  else
    _enabledOnly = enabledOnly ? std::optional<bool>(true) : std::nullopt;
  markChanged(false, true);
}

bool FilterData::favouriteOnly() const {
  if (_favouriteOnly) return *_favouriteOnly;
  const auto master = masterData();
  return master ? master->_favouriteOnly.value_or(false) : false;
}

void FilterData::setFavouriteOnly(bool favouriteOnly) {
  if (_favouriteOnly == favouriteOnly) return;
  const auto master = masterData();
  const bool inherited = master ? master->_favouriteOnly.value_or(false) : false;
  _favouriteOnly = favouriteOnly == inherited ? std::nullopt : std::optional<bool>(favouriteOnly);
  markChanged(false, true);
}

void FilterData::setLocationArea(std::optional<LocationArea> area) {
  _locationArea = std::move(area);
  setLocationArea();
}

// Naming the area waits for the reverse geocoder, which answers through applyGeocodedLocationName.
void FilterData::setLocationArea() {
  if (!_locationArea)
    _locationName.reset();
  else if (!_isGeocoding)
    geocodeLocationArea(*_locationArea);
  markChanged(false, true);
}

// A map moved under its circle assigns an area at every step; asking for each would queue requests at the
// service's pace of one a second. The answer asks again when the area has moved on meanwhile.
void FilterData::geocodeLocationArea(const LocationArea& area) {
  // Set before the call, so that an answer delivered at once inside reverseGeocode can still clear
  // it.
  _isGeocoding = true;
  // The callback holds the filter, so the filter outlives the request even if its owner drops it
  // meanwhile. shared_from_this needs a filter that is owned by a shared_ptr.
  const auto self = std::static_pointer_cast<FilterData>(shared_from_this());
  LocationServices::shared()->reverseGeocode(
      area.latitude, area.longitude,
      [self, area](const std::optional<LocationServices::PlaceTexts>& texts, const std::optional<QString>& error) {
        // Cleared before the follow-up request, which sets it again. Cleared after that, it would
        // let another request start beside the running one.
        self->_isGeocoding = false;
        std::optional<QVariantMap> placeInfo;
        if (texts) {
          placeInfo.emplace();
          for (const auto& [key, value] : *texts) placeInfo->insert(key, value);
        }
        self->applyGeocodedLocationName(area, placeInfo, error);
        // Moving from A over B to C during the request for A leads to two requests, A and C. B is
        // skipped, since only the area stored at the time of the answer is asked for.
        if (self->_locationArea && *self->_locationArea != area) self->geocodeLocationArea(*self->_locationArea);
      });
}

void FilterData::applyGeocodedLocationName(const LocationArea& area, const std::optional<QVariantMap>& placeInfo,
                                           const std::optional<QString>& error) {
  // An answer for an area that has since been replaced or cleared is dropped; an unset area never
  // equals the one asked for.
  if (_locationArea != area) return;
  const QString cityKey = QStringLiteral("City");
  if (placeInfo && placeInfo->contains(cityKey))
    _locationName = placeInfo->value(cityKey).toString();
  else if (error)
    _locationName.reset();
}

// Reduces the map to differences from the inherited answer. With true inherited, false is stored
// and true erases the entry, after which a later change in the master shows through again.
void FilterData::storeSwitch(std::map<QString, bool>& switches, const QString& key, bool enabled, bool inherited) {
  performChanges(false, true, [&] {
    if (enabled != inherited)
      switches[key] = enabled;
    else
      switches.erase(key);
  });
}

bool FilterData::inheritedTargetTypeEnabled(const QString& rawValue) const {
  const auto master = masterData();
  return master ? master->isTargetTypeEnabled(rawValue) : true;
}

// This and inheritedTargetTypeEnabled call each other one filter further up each time, so the
// nearest filter with an entry decides, and true is the answer if none has one. The master chain
// must not lead back to this filter, or the search would not end.
bool FilterData::isTargetTypeEnabled(const QString& rawValue) const {
  const bool* own = entry(_targetTypes, rawValue);
  return own ? *own : inheritedTargetTypeEnabled(rawValue);
}

void FilterData::setTargetTypeEnabled(const QString& rawValue, bool enabled) {
  if (isTargetTypeEnabled(rawValue) == enabled) return;
  storeSwitch(_targetTypes, rawValue, enabled, inheritedTargetTypeEnabled(rawValue));
}

QSet<QString> FilterData::targetTypes() const {
  QSet<QString> enabled;
  for (const auto type : TaggableData::allTargetTypes) {
    const QString raw = TaggableData::rawValue(type);
    if (isTargetTypeEnabled(raw)) enabled.insert(raw);
  }
  return enabled;
}

// Replaces all entries at once. Types outside allTargetTypes are ignored, and an entry is made
// only where the request differs from what is inherited: if the master disables one type and the
// set leaves out that type and a second one, only the second gets a false.
void FilterData::setTargetTypes(const QSet<QString>& types) {
  _targetTypes.clear();
  for (const auto type : TaggableData::allTargetTypes) {
    const QString raw = TaggableData::rawValue(type);
    if (types.contains(raw) != inheritedTargetTypeEnabled(raw)) _targetTypes[raw] = types.contains(raw);
  }
  markChanged(false, true);
}

// Target types default to enabled, but a language that no filter of the chain mentions is enabled
// only if it is among the user's preferred ones.
bool FilterData::inheritedLanguageEnabled(const QString& languageId) const {
  const auto master = masterData();
  return master ? master->isLanguageEnabled(languageId)
                : UserSettingsDelegate::registered()->allPreferredLanguageIds().contains(languageId);
}

QSet<QString> FilterData::inheritedLanguageIds() const {
  const auto master = masterData();
  return master ? master->languageIds() : UserSettingsDelegate::registered()->allPreferredLanguageIds();
}

bool FilterData::isLanguageEnabled(const QString& languageId) const {
  const bool* own = entry(_languageEnableMap, languageId);
  return own ? *own : inheritedLanguageEnabled(languageId);
}

void FilterData::setLanguageEnabled(const QString& languageId, bool enabled) {
  if (isLanguageEnabled(languageId) == enabled) return;
  storeSwitch(_languageEnableMap, languageId, enabled, inheritedLanguageEnabled(languageId));
}

QSet<QString> FilterData::languageIds() const {
  QSet<QString> ids = inheritedLanguageIds();
  for (const auto& [languageId, enabled] : _languageEnableMap) {
    if (enabled)
      ids.insert(languageId);
    else
      ids.remove(languageId);
  }
  return ids;
}

void FilterData::setLanguageIds(const QSet<QString>& languageIds) {
  const QSet<QString> inherited = inheritedLanguageIds();
  // With de and en inherited and en and fr asked for, de gets false, fr gets true and en gets no
  // entry. languageIds then builds en and fr from the inherited set and these two entries.
  _languageEnableMap.clear();
  for (const auto& languageId : inherited) {
    if (!languageIds.contains(languageId)) _languageEnableMap[languageId] = false;
  }
  for (const auto& languageId : languageIds) {
    if (!inherited.contains(languageId)) _languageEnableMap[languageId] = true;
  }
  markChanged(false, true);
}

// No selection at all admits every value, whereas an empty set admits none, so code that changes
// the selection must not swap one for the other.
bool FilterData::isObjectClassSelected(const QString& value) const {
  return !_objectClasses || _objectClasses->contains(value);
}

void FilterData::setObjectClassSelected(const QString& value, bool selected) {
  setSelected(_objectClasses, selectableObjectClasses, value, selected);
}

void FilterData::normalizeObjectClasses() { normalizeSelection(_objectClasses, selectableObjectClasses); }

bool FilterData::isActivationRoleSelected(const QString& value) const {
  return !_activationRoles || _activationRoles->contains(value);
}

void FilterData::setActivationRoleSelected(const QString& value, bool selected) {
  setSelected(_activationRoles, selectableActivationRoles, value, selected);
}

void FilterData::normalizeActivationRoles() { normalizeSelection(_activationRoles, selectableActivationRoles); }

void FilterData::setSelected(std::optional<QSet<QString>>& selection, const QStringList& allValues,
                             const QString& value, bool selected) {
  if (selection ? selection->contains(value) == selected : selected) return;
  performChanges(false, true, [&] {
    if (!selection) {
      // No selection means everything; deselecting one value starts from all of them.
      selection.emplace();
      for (const auto& each : allValues) {
        selection->insert(each);
        markChanged(false, true);
      }
    }
    if (selected)
      selection->insert(value);
    else
      selection->remove(value);
    markChanged(false, true);
    // Selecting the last missing value makes the set complete, and it turns back into no
    // selection. The same happens when there was no selection and the value to deselect is not in
    // allValues, as the filled set then still holds all of them.
    normalizeSelection(selection, allValues);
  });
}

void FilterData::normalizeSelection(std::optional<QSet<QString>>& selection, const QStringList& allValues) {
  // Values in the set beyond allValues do not count against completeness. An empty set is not
  // complete, because selectableValues yields at least one value, so it stays as a restriction
  // that admits nothing.
  const bool holdsAll =
      !selection || std::all_of(allValues.begin(), allValues.end(), [&](const QString& each) {
        return selection->contains(each);
      });
  if (!holdsAll) return;
  selection.reset();
  markChanged(false, true);
}

FilterData::GroupDefaultMode FilterData::groupDefaultMode() const {
  return ownOrMasterGroupDefaultMode().value_or(GroupDefaultMode::enabled);
}

std::optional<FilterData::GroupDefaultMode> FilterData::ownOrMasterGroupDefaultMode() const {
  if (_groupDefaultMode) return _groupDefaultMode;
  const auto master = masterData();
  return master ? master->_groupDefaultMode : std::nullopt;
}

// An entry for the group outranks the default mode, so a single group can be switched on in a
// filter whose mode is disabled.
bool FilterData::isGroupEnabled(const QString& groupId) const {
  const bool* own = entry(_groupIds, groupId);
  return own ? *own : isGroupEnabledByDefault(groupId);
}

void FilterData::setGroupEnabled(const QString& groupId, bool enabled) {
  if (isGroupEnabled(groupId) == enabled) return;
  if (enabled != isGroupEnabledByDefault(groupId))
    _groupIds[groupId] = enabled;
  else
    _groupIds.erase(groupId);
  markChanged(false, true);
}

// A mode set here settles the matter without the master. Otherwise the master is asked in two
// steps, first its entry for the group and then its own default, which repeats this further up the
// chain.
bool FilterData::isGroupEnabledByDefault(const QString& groupId) const {
  if (!_groupDefaultMode) {
    const auto master = masterData();
    if (!master) return false;
    const bool* masterOwn = entry(master->_groupIds, groupId);
    return masterOwn ? *masterOwn : master->isGroupEnabledByDefault(groupId);
  }
  switch (*_groupDefaultMode) {
    case GroupDefaultMode::enabled: return true;
    case GroupDefaultMode::disabled: return false;
    case GroupDefaultMode::anyPublic: {
      // A private group's members are the public it was made for: the signed-in user sees it as a public group.
      if (UserSettingsDelegate::registered()->userData()->isMemberOf(groupId)) return true;
      // Membership is asked first, so a member's group counts even if it is missing from the known
      // groups. For everyone else an unknown group counts as not public.
      const auto group = knownGroup(groupId);
      return group && group->isPublic();
    }
  }
  return false;
}

bool FilterData::supportsFilterType(FilterType /*kind*/) const { return true; }

// Tells whether a kind counts as set with the master taken into account, while
// isFilterTypeSetLocally looks at what this filter stores. With enabledOnly on in the master and
// an own false, this answers false and the local question true. For the kinds of the default
// branch the master is not asked.
bool FilterData::isFilterSet(FilterType kind) const {
  const auto master = masterData();
  switch (kind) {
    case FilterType::enabledOnlyFlag: return enabledOnly();
    case FilterType::favouriteOnlyFlag: return favouriteOnly();
    case FilterType::targetType: return (master && master->isFilterSet(kind)) || !_targetTypes.empty();
    case FilterType::language:
      // A language default mode other than enabled counts as set even without entries, so a filter
      // made with the mode known reports this kind from the start.
      return (master && master->isFilterSet(kind)) || !_languageEnableMap.empty() ||
             _languageDefaultMode != LanguageDefaultMode::enabled;
    // Asked by kind and not by stored states, because flags can restrict without any:
    // defaultFlagState may answer exclude while _flagsFilter is empty.
    case FilterType::contentFlags: return supportsFilterType(kind);
    case FilterType::groups: {
      // A filter over another hides what its master's groups hide: the download lists over the playing filter must
      // fetch nothing of a group the visitor turned off there.
      const auto mode = ownOrMasterGroupDefaultMode();
      return (master && master->isFilterSet(kind)) || !_groupIds.empty() ||
             (mode && *mode != GroupDefaultMode::enabled);
    }
    default: return isFilterTypeSetLocally(kind);
  }
}

bool FilterData::isFilterTypeSetLocally(FilterType kind) const {
  switch (kind) {
    case FilterType::enabledOnlyFlag: return _enabledOnly.has_value();
    case FilterType::favouriteOnlyFlag: return _favouriteOnly.has_value();
    case FilterType::activationTime: return _minActivationTime || _maxActivationTime;
    case FilterType::location: return _locationArea.has_value();
    case FilterType::objectClass: return _objectClasses.has_value();
    case FilterType::activationRole: return _activationRoles.has_value();
    case FilterType::targetType: return !_targetTypes.empty();
    case FilterType::activationObject: return _activationObjectIds.has_value();
    case FilterType::relatedObject: return _relatedObjectIds.has_value();
    case FilterType::parentObject: return _parentObjectIds.has_value();
    case FilterType::language: return !_languageEnableMap.empty();
    case FilterType::contentFlags: return !_flagsFilter.empty();
    case FilterType::accessingTime: return _minAccessingTime || _maxAccessingTime;
    case FilterType::creationTime: return _minCreationTime || _maxCreationTime;
    case FilterType::recordingDuration: return _minRecordingDuration || _maxRecordingDuration;
    case FilterType::creators: return _creatorIds.has_value();
    case FilterType::groups: return !_groupIds.empty();
    case FilterType::search: return _searchText.has_value();
    case FilterType::foreignCode: return _foreignCode.has_value();
    case FilterType::beaconId: return _beaconIds.has_value();
  }
  return false;
}

bool FilterData::hasActiveCriteria() const {
  return std::any_of(activeCriteriaKinds.begin(), activeCriteriaKinds.end(),
                     [this](FilterType kind) { return isFilterSet(kind); });
}

// Clearing the flags and the maps announces nothing: callers that clear several kinds announce once.
void FilterData::clearFilterType(FilterType kind) {
  switch (kind) {
    // Unset means inherited, not off: after this the filter still shows enabled items only if its
    // master has the flag on.
    case FilterType::enabledOnlyFlag: _enabledOnly.reset(); break;
    case FilterType::favouriteOnlyFlag: _favouriteOnly.reset(); break;
    case FilterType::activationTime:
      setMinActivationTime(std::nullopt);
      setMaxActivationTime(std::nullopt);
      break;
    case FilterType::location:
      setLocationArea(std::nullopt);
      _locationName.reset();
      break;
    case FilterType::objectClass: setObjectClasses(std::nullopt); break;
    case FilterType::activationRole: setActivationRoles(std::nullopt); break;
    case FilterType::targetType: _targetTypes.clear(); break;
    case FilterType::activationObject: setActivationObjectIds(std::nullopt); break;
    case FilterType::relatedObject: setRelatedObjectIds(std::nullopt); break;
    case FilterType::parentObject: setParentObjectIds(std::nullopt); break;
    case FilterType::language: _languageEnableMap.clear(); break;
    // The chosen presets stay and go on deciding their flags, since groupFlagState asks them
    // first.
    case FilterType::contentFlags: _flagsFilter.clear(); break;
    case FilterType::accessingTime:
      setMinAccessingTime(std::nullopt);
      setMaxAccessingTime(std::nullopt);
      break;
    case FilterType::creationTime:
      setMinCreationTime(std::nullopt);
      setMaxCreationTime(std::nullopt);
      break;
    case FilterType::recordingDuration:
      setMinRecordingDuration(std::nullopt);
      setMaxRecordingDuration(std::nullopt);
      break;
    case FilterType::creators: setCreatorIds(std::nullopt); break;
    case FilterType::groups: _groupIds.clear(); break;
    case FilterType::search: setSearchText(std::nullopt); break;
    case FilterType::foreignCode: setForeignCode(std::nullopt); break;
    case FilterType::beaconId: setBeaconIds(std::nullopt); break;
  }
}

// Keeps the master, the default modes, the preset choices and the activation and related objects.
void FilterData::resetAll() {
  performChanges(false, true, [this] {
    _enabledOnly.reset();
    _favouriteOnly.reset();
    _minActivationTime.reset();
    _maxActivationTime.reset();
    _objectClasses.reset();
    _activationRoles.reset();
    _targetTypes.clear();
    _languageEnableMap.clear();
    _flagsFilter.clear();
    _parentObjectIds.reset();
    _minAccessingTime.reset();
    _maxAccessingTime.reset();
    _minCreationTime.reset();
    _maxCreationTime.reset();
    // Goes through the setter, which also drops the name. A geocoder answer still under way then
    // finds no area and is ignored.
    setLocationArea(std::nullopt);
    _locationName.reset();
    _minRecordingDuration.reset();
    _maxRecordingDuration.reset();
    _creatorIds.reset();
    _groupIds.clear();
    _searchText.reset();
    _foreignCode.reset();
    _beaconIds.reset();
  });
}

std::optional<QString> FilterData::flagPresetId(const QString& groupId) const {
  const QString* presetId = entry(_flagPresetIds, groupId);
  return presetId ? std::optional<QString>(*presetId) : std::nullopt;
}

void FilterData::setFlagPresetId(const QString& groupId, const std::optional<QString>& presetId) {
  if (presetId)
    _flagPresetIds[groupId] = *presetId;
  else
    _flagPresetIds.erase(groupId);
}

// A chosen preset that the group does not define counts as no choice.
const std::map<QString, FilterData::FilterState>* FilterData::chosenPreset(const UserGroupData& group) const {
  // The result points into the group, so the caller must hold the group for as long as it uses the
  // states.
  const QString* presetId = entry(_flagPresetIds, group.groupId());
  if (!presetId) return nullptr;
  const auto* preset = entry(group.contentFlagPresets, *presetId);
  return preset ? &preset->flagIdToValueMap : nullptr;
}

std::optional<FilterData::FilterState> FilterData::presetFlagState(const QString& groupId,
                                                                   const QString& flagId) const {
  const auto group = knownGroup(groupId);
  const auto* presetStates = group ? chosenPreset(*group) : nullptr;
  const FilterState* state = presetStates ? entry(*presetStates, flagId) : nullptr;
  return state ? std::optional<FilterState>(*state) : std::nullopt;
}

// The order is the chosen preset, then the own state, then what the master or the defaults give.
// If the preset says avoid and the own map says exclude, the answer is avoid. The preset is passed
// in, null for none, so that forEachGroupFlag looks it up once for the whole group.
FilterData::FilterState FilterData::groupFlagState(const QString& groupId, const QString& flagId,
                                                   const std::map<QString, FilterState>* presetStates) const {
  if (const FilterState* preset = presetStates ? entry(*presetStates, flagId) : nullptr) return *preset;
  const auto* ownStates = entry(_flagsFilter, groupId);
  if (const FilterState* own = ownStates ? entry(*ownStates, flagId) : nullptr) return *own;
  return defaultFlagState(groupId, flagId);
}

FilterData::FilterState FilterData::flagState(const QString& groupId, const QString& flagId) const {
  const auto group = knownGroup(groupId);
  return groupFlagState(groupId, flagId, group ? chosenPreset(*group) : nullptr);
}

void FilterData::setFlagState(const QString& groupId, const QString& flagId, FilterState state) {
  if (flagState(groupId, flagId) == state) return;
  performChanges(false, true, [&] {
    _flagsFilter[groupId][flagId] = state;
    // The new state is stored first and removed again if it equals the default, so that the flag
    // follows the master or the group from then on. The removal also sweeps out other entries that
    // have become equal to their defaults.
    if (state == defaultFlagState(groupId, flagId)) removeDefaultFlagStates();
  });
}

// The result tells whether the group is known, not whether all flags were visited: a visitor that
// returns false ends the loop and the answer is still true. Flags come in the order of
// contentFlagList, and states stored for flags outside that list are not visited.
bool FilterData::forEachGroupFlag(const QString& groupId, const FlagVisitor& visit) const {
  const auto group = knownGroup(groupId);
  if (!group) return false;
  const auto* presetStates = chosenPreset(*group);
  for (const auto& flag : group->contentFlagList) {
    if (!visit(flag.id, groupFlagState(groupId, flag.id, presetStates))) break;
  }
  return true;
}

void FilterData::removeDefaultFlagStates() {
  // The loop runs over a copy, because erasing from the map under the iteration would invalidate
  // the iterator in use.
  const auto snapshot = _flagsFilter;
  for (const auto& [groupId, states] : snapshot) {
    for (const auto& [flagId, state] : states) {
      // Compared with defaultFlagState, which skips the own map. Where no preset answers,
      // flagState would find the very entry under test, and each one would look like a default.
      if (state == defaultFlagState(groupId, flagId)) _flagsFilter[groupId].erase(flagId);
    }
  }
}

// Only the filter at the end of the master chain asks the visitor's mode, the group and the built-in flags. The
// visually impaired mode, when on, decides the two accessibility flags over a group's default: the visitor said
// what content is of use, and every group lists its flags with a default, so after the group it would never count.
FilterData::FilterState FilterData::defaultFlagState(const QString& groupId, const QString& flagId) const {
  if (const auto master = masterData()) return master->flagState(groupId, flagId);
  const bool isForVImpaired = flagId == TaggableData::rawValue(TaggableData::StandardCTFlag::forVImpaired);
  const bool isNonVImpaired = flagId == TaggableData::rawValue(TaggableData::StandardCTFlag::nonVImpaired);
  if (UserSettingsDelegate::registered()->isVisuallyImpairedMode()) {
    if (isForVImpaired) return FilterState::prefer;
    if (isNonVImpaired) return FilterState::exclude;
  }
  if (const auto group = knownGroup(groupId)) {
    if (const FilterState* groupDefault = entry(group->contentFlagIdToDefaultMap, flagId)) return *groupDefault;
  }
  // When neither the mode nor the group decides, forVImpaired is excluded and any other flag is
  // irrelevant, so a flag without a default hides nothing.
  return isForVImpaired ? FilterState::exclude : FilterState::irrelevant;
}

// Adds to both lists without emptying them first, so the results of several groups can be
// gathered. For an unknown group the lists stay as they are and the answer is false.
bool FilterData::obligatoryAndExcludedFlagIds(const QString& groupId, QStringList& excluded,
                                              QStringList& obligatory) const {
  return forEachGroupFlag(groupId, [&](const QString& flagId, FilterState state) {
    if (state == FilterState::obligatory) obligatory.append(flagId);
    if (state == FilterState::exclude) excluded.append(flagId);
    return true;
  });
}

bool FilterData::matchContentFlags(const QString& groupId, const TaggableData& object, bool& passes) const {
  return matchItemContentFlags(groupId, object, passes, nullptr);
}

bool FilterData::matchContentFlags(const QString& groupId, const TaggableData& entry, bool& passes,
                                   std::optional<double>& score) const {
  return matchItemContentFlags(groupId, entry, passes, &score);
}

// Preferred and avoided flags only lower a score, and only items that carry one (media entries) have it.
bool FilterData::matchItemContentFlags(const QString& groupId, const TaggableData& item, bool& passes,
                                       std::optional<double>* score) const {
  // passes is set to false or left alone, so the caller must start it at true. The return value
  // says whether the group is known, not whether the item fits.
  return forEachGroupFlag(groupId, [&](const QString& flagId, FilterState state) {
    const bool isSet = isContentFlagSet(item, flagId);
    // The first obligatory flag that is missing, or excluded flag that is set, settles the matter,
    // and returning false ends the visit.
    if ((state == FilterState::obligatory && !isSet) || (state == FilterState::exclude && isSet)) {
      passes = false;
      return false;
    }
    // Assigned, not multiplied: one unmet preference or three give the same 0.5. It may be written
    // before a later flag fails the item, so the score has a meaning only if passes is still true
    // at the end.
    if (score && ((state == FilterState::prefer && !isSet) || (state == FilterState::avoid && isSet))) *score = 0.5;
    return true;
  });
}

// Writes the own entries, not the resolved answers, so an unset enabledOnly is stored as null and
// goes on following the master after reading. The master is not part of the form, and neither are
// the activation, related and parent object ids or the location name.
void FilterData::encode(QJsonObject& json, const CodingContext& /*context*/) const {
  const auto same = [](const auto& value) { return QJsonValue(value); };
  json.insert(QStringLiteral("enabledOnly"), toJson(_enabledOnly));
  json.insert(QStringLiteral("favouriteOnly"), toJson(_favouriteOnly));
  json.insert(QStringLiteral("minActivationTime"), toJson(_minActivationTime));
  json.insert(QStringLiteral("maxActivationTime"), toJson(_maxActivationTime));
  json.insert(QStringLiteral("objectClasses"), toJson(_objectClasses));
  json.insert(QStringLiteral("activationRoles"), toJson(_activationRoles));
  json.insert(QStringLiteral("targetTypes"), toJsonObject(_targetTypes, same));
  // The key speaks of ids, but the value is a map from language id to on or off, false entries
  // included, and "groupIds" has the same shape. decode reads both with readBoolMap, so neither
  // can become a plain list.
  json.insert(QStringLiteral("languageIds"), toJsonObject(_languageEnableMap, same));
  json.insert(QStringLiteral("languageDefaultMode"), rawValue(_languageDefaultMode));
  json.insert(QStringLiteral("flagPresetIds"), toJsonObject(_flagPresetIds, same));
  json.insert(QStringLiteral("flagsFilter"), toJsonObject(_flagsFilter, [](const auto& states) {
                return toJsonObject(states, [](FilterState state) { return QJsonValue(rawValue(state)); });
              }));
  json.insert(QStringLiteral("minAccessingTime"), toJson(_minAccessingTime));
  json.insert(QStringLiteral("maxAccessingTime"), toJson(_maxAccessingTime));
  json.insert(QStringLiteral("minCreationTime"), toJson(_minCreationTime));
  json.insert(QStringLiteral("maxCreationTime"), toJson(_maxCreationTime));
  json.insert(QStringLiteral("locationArea"), toJson(_locationArea));
  json.insert(QStringLiteral("minRecordingDuration"), toJson(_minRecordingDuration));
  json.insert(QStringLiteral("maxRecordingDuration"), toJson(_maxRecordingDuration));
  json.insert(QStringLiteral("creatorIds"), toJson(_creatorIds));
  json.insert(QStringLiteral("groupIds"), toJsonObject(_groupIds, same));
  json.insert(QStringLiteral("groupDefaultMode"),
              _groupDefaultMode ? QJsonValue(rawValue(*_groupDefaultMode)) : QJsonValue());
  json.insert(QStringLiteral("searchText"), toJson(_searchText));
  json.insert(QStringLiteral("foreignCode"), toJson(_foreignCode));
  json.insert(QStringLiteral("beaconIds"), toJson(_beaconIds));
}

void FilterData::decode(const QJsonObject& json, const CodingContext& context) {
  // Read into a fresh filter first, so that a damaged form leaves this one as it was.
  FilterData read;
  // The fields are assigned directly and not through setters. setLocationArea, for one, would ask
  // for a name by way of shared_from_this, which fails for this filter on the stack.
  read._favouriteOnly = readNullable(json, QStringLiteral("favouriteOnly"), readBool);
  read._enabledOnly = readNullable(json, QStringLiteral("enabledOnly"), readBool);
  read._minActivationTime = readNullable(json, QStringLiteral("minActivationTime"), readDate);
  read._maxActivationTime = readNullable(json, QStringLiteral("maxActivationTime"), readDate);
  read._objectClasses = readNullable(json, QStringLiteral("objectClasses"), readStringSet);
  read._activationRoles = readNullable(json, QStringLiteral("activationRoles"), readStringSet);
  read._targetTypes = readRequired(json, QStringLiteral("targetTypes"), readBoolMap);
  read._languageEnableMap = readRequired(json, QStringLiteral("languageIds"), readBoolMap);
  read._languageDefaultMode = readLanguageDefaultMode(json, context);
  read._flagPresetIds = readRequired(json, QStringLiteral("flagPresetIds"), readStringMap);
  read._flagsFilter = readRequired(json, QStringLiteral("flagsFilter"), readFlagsFilter);
  read._minAccessingTime = readNullable(json, QStringLiteral("minAccessingTime"), readDate);
  read._maxAccessingTime = readNullable(json, QStringLiteral("maxAccessingTime"), readDate);
  read._minCreationTime = readNullable(json, QStringLiteral("minCreationTime"), readDate);
  read._maxCreationTime = readNullable(json, QStringLiteral("maxCreationTime"), readDate);
  read._locationArea = readLocationArea(json, context);
  read._minRecordingDuration = readNullable(json, QStringLiteral("minRecordingDuration"), readDouble);
  read._maxRecordingDuration = readNullable(json, QStringLiteral("maxRecordingDuration"), readDouble);
  read._creatorIds = readNullable(json, QStringLiteral("creatorIds"), readStringSet);
  read._groupIds = readRequired(json, QStringLiteral("groupIds"), readBoolMap);
  read._groupDefaultMode = readNullable(json, QStringLiteral("groupDefaultMode"), readGroupDefaultMode);
  read._searchText = readNullable(json, QStringLiteral("searchText"), readString);
  read._foreignCode = readNullable(json, QStringLiteral("foreignCode"), readString);
  read._beaconIds = readNullable(json, QStringLiteral("beaconIds"), readIntSet);
  takeStoredFields(read);
}

// Everything but the master; what the form does not carry comes back empty.
void FilterData::takeStoredFields(FilterData& other) {
  // A new stored field has to be listed here as well as in encode and decode; left out here, it
  // would be read and then lost without an error. _isGeocoding is not taken over, since it belongs
  // to a request that this very filter may have under way.
  _minActivationTime = std::move(other._minActivationTime);
  _maxActivationTime = std::move(other._maxActivationTime);
  _objectClasses = std::move(other._objectClasses);
  _activationRoles = std::move(other._activationRoles);
  _activationObjectIds = std::move(other._activationObjectIds);
  _relatedObjectIds = std::move(other._relatedObjectIds);
  _parentObjectIds = std::move(other._parentObjectIds);
  _minAccessingTime = std::move(other._minAccessingTime);
  _maxAccessingTime = std::move(other._maxAccessingTime);
  _minCreationTime = std::move(other._minCreationTime);
  _maxCreationTime = std::move(other._maxCreationTime);
  _creatorIds = std::move(other._creatorIds);
  _minRecordingDuration = other._minRecordingDuration;
  _maxRecordingDuration = other._maxRecordingDuration;
  _searchText = std::move(other._searchText);
  _foreignCode = std::move(other._foreignCode);
  _locationArea = std::move(other._locationArea);
  _locationName = std::move(other._locationName);
  _beaconIds = std::move(other._beaconIds);
  _enabledOnly = other._enabledOnly;
  _favouriteOnly = other._favouriteOnly;
  _targetTypes = std::move(other._targetTypes);
  _groupIds = std::move(other._groupIds);
  _languageEnableMap = std::move(other._languageEnableMap);
  _flagPresetIds = std::move(other._flagPresetIds);
  _flagsFilter = std::move(other._flagsFilter);
  _languageDefaultMode = other._languageDefaultMode;
  _groupDefaultMode = other._groupDefaultMode;
}
