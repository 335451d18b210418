/*
 * Works out what activates an object, describes it in one line and tests it against filters, using
 * the activator's tags and the acquisition record of its trained picture. The type, the presence
 * of certain tags and the acquisition together decide which activation kinds apply, and the
 * description is built from those kinds. Filtering checks location, foreign code, activation
 * object and beacons first and leaves the remaining criteria to the common test. Decoding accepts
 * older layouts, and stores the id and acquisition only after the base class has decoded its part.
 */
#include "model/ActivatorData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "model/FilterData.h"
#include "model/UserSettingsDelegate.h"

#include <QGeoCoordinate>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <charconv>

namespace {

// The order must match ActivatorType, since both conversions use the position as the enumerator:
// "direction" is index 3. Changing a text makes tags stored with the old one unknown, and
// activatorType() then falls back to its guess.
const std::array<QString, 5> activatorTypeTexts{"sight", "code", "location", "direction", "driveThru"};

const QString autoPlayKey = QStringLiteral("AutoPlay");
const QString activatorIdJsonKey = QStringLiteral("activatorId");
const QString legacySightIdKey = QStringLiteral("sightId");
const QString acquisitionDataKey = QStringLiteral("acquisitionData");
const QString focusCenterKey = QStringLiteral("focusCenter");
const QString focusRadiusKey = QStringLiteral("focusRadius");
const QString taggableTable = QStringLiteral("TaggableData");

// The recogniser has a single engine; its model files carry the engine's name so that a model of another
// engine is never loaded.
const QString pictureModelEngineVersion = QStringLiteral("Akaze");

// Upper limit that beaconCriterionPasses() puts on the count tag.
constexpr qint64 maxBeaconsCount = 10;

struct Focus {
  QPointF center;
  float radius = 0.0F;
};

// Takes the centre as an array [x, y] and ignores further elements. A short array is reported as a
// type mismatch at the first missing index, so [12.5] fails with a path ending in focusCenter, 1.
Focus readFocus(const QJsonObject& json, const QStringList& codingPath) {
  const QStringList centerPath = codingPath + QStringList{focusCenterKey};
  if (!json.contains(focusCenterKey)) throw DecodingError::keyNotFound(focusCenterKey, codingPath);
  const QJsonValue center = json.value(focusCenterKey);
  if (!center.isArray()) throw DecodingError::typeMismatch(QStringLiteral("Array"), centerPath);
  const QJsonArray coordinates = center.toArray();
  for (qsizetype index = 0; index < 2; ++index) {
    if (index >= coordinates.size() || !coordinates.at(index).isDouble())
      throw DecodingError::typeMismatch(QStringLiteral("Double"), centerPath + QStringList{QString::number(index)});
  }
  if (!json.contains(focusRadiusKey)) throw DecodingError::keyNotFound(focusRadiusKey, codingPath);
  const QJsonValue radius = json.value(focusRadiusKey);
  if (!radius.isDouble())
    throw DecodingError::typeMismatch(QStringLiteral("Float"), codingPath + QStringList{focusRadiusKey});
  return {{coordinates.at(0).toDouble(), coordinates.at(1).toDouble()}, static_cast<float>(radius.toDouble())};
}

// Base 10 with an optional sign and nothing else; out of range counts as unparsable.
std::optional<qint64> parseInteger(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QByteArray digits = text->toLatin1();
  // std::from_chars accepts a minus but no plus, so one leading plus is dropped: "+5" gives 5. In
  // "+-5" the plus stays, which makes the parse fail instead of yielding -5.
  if (digits.startsWith('+') && !digits.startsWith("+-")) digits.remove(0, 1);
  qint64 value = 0;
  const char* end = digits.constData() + digits.size();
  const auto [stop, error] = std::from_chars(digits.constData(), end, value);
  // Requiring the parse to stop at the end refuses trailing characters, as in "12a"; empty text
  // already fails with an error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

double distanceInMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
  return QGeoCoordinate(latitude1, longitude1).distanceTo(QGeoCoordinate(latitude2, longitude2));
}

// How far around the place it was taken from a trained picture counts as its location.
double acquisitionRadius(const AcquisitionInfo& acquisition) {
  // A record without a distance is treated as 10.0 away. With objectFovSize 0.5, a distance of 20
  // gives a radius of 10, an absent one gives 5. At the default size 0.0 the radius is zero.
  const double distance = acquisition.distanceToObject ? acquisition.distanceToObject->value : 10.0;
  return distance * acquisition.objectFovSize;
}

// Compares contents, including the focus, rather than pointers; two absent records are equal.
bool sameAcquisitionData(const std::shared_ptr<ActivatorData::AcquisitionData>& a,
                         const std::shared_ptr<ActivatorData::AcquisitionData>& b) {
  if (a && b) return *a == *b;
  return !a && !b;
}

}  // namespace

QString ActivatorData::rawValue(ActivatorType type) { return activatorTypeTexts[static_cast<size_t>(type)]; }

std::optional<ActivatorData::ActivatorType> ActivatorData::activatorTypeFromRawValue(const QString& text) {
  const auto found = std::find(activatorTypeTexts.begin(), activatorTypeTexts.end(), text);
  if (found == activatorTypeTexts.end()) return std::nullopt;
  return static_cast<ActivatorType>(found - activatorTypeTexts.begin());
}

QString ActivatorData::localizedText(ActivationKind kind) {
  // Indexed by ActivationKind, so the order must follow the enum and not the display order used in
  // activationDescription().
  static const std::array<QString, 7> keys{"activatedByImageRecognition", "activatedByGeolocation",
                                           "activatedByDirection",        "activatedByBeacon",
                                           "activatedBySpot",             "activatedByOwnCode",
                                           "activatedByForeignCode"};
  return localizedString(keys[static_cast<size_t>(kind)], taggableTable);
}

std::optional<QString> ActivatorData::sightImageURL(const QString& activatorId) {
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, activatorId,
                                               QStringLiteral("sight.jpg"));
}

// The name comes out as modelAkaze.yaml. Files saved under another engine text are no longer found
// once that text changes.
std::optional<QString> ActivatorData::modelFileURL(const QString& activatorId) {
  return FileSystemManager::shared()->filePath(
      FileSystemManager::FileType::data, activatorId,
      QStringLiteral("model") + pictureModelEngineVersion + QStringLiteral(".yaml"));
}

// Asks the virtual acquisitionData(), so a subclass that overrides it also influences the guessed
// type.
ActivatorData::ActivatorType ActivatorData::activatorType() const {
  if (const auto text = tagValue(activatorTypeKey)) {
    if (const auto type = activatorTypeFromRawValue(*text)) return *type;
  }
  return acquisitionData() ? ActivatorType::sight : ActivatorType::code;
}

// An area from the coordinates tag wins. Otherwise the picture's device location serves as the
// centre, with the radius from acquisitionRadius().
std::optional<LocationArea> ActivatorData::location() const {
  if (auto area = locationArea(objectCoordsKey)) return area;
  // An activator bound to a foreign code, a beacon or another object's spot gets no place from its
  // picture.
  if (isTagSet(foreignCodeKey) || isTagSet(beaconIdKey) || isTagSet(activationObjectIdKey)) return std::nullopt;
  const auto acquisition = acquisitionData();
  if (!acquisition || !acquisition->deviceLocation) return std::nullopt;
  return LocationArea{acquisition->deviceLocation->latitude, acquisition->deviceLocation->longitude,
                      acquisitionRadius(*acquisition)};
}

// An empty optional compares unequal to the text, so a tag without a value means false.
bool ActivatorData::unlocksObject() const { return tagValue(unlockObjectKey) == trueValue; }

// The kinds are not exclusive. A sight activator with acquisition data and none of the tags tested
// here matches imageRecognition, geolocation and direction at once; one without type tag,
// acquisition or other tags counts as code and matches ownCode only.
bool ActivatorData::matchesActivation(ActivationKind kind) const {
  const ActivatorType type = activatorType();
  const bool hasAcquisition = acquisitionData() != nullptr;
  const bool hasCoords = isTagSet(objectCoordsKey);
  switch (kind) {
    case ActivationKind::imageRecognition:
      return hasAcquisition && type == ActivatorType::sight;
    case ActivationKind::geolocation:
      return hasCoords || (hasAcquisition && !isTagSet(beaconIdKey) && !isTagSet(activationObjectIdKey));
    case ActivationKind::direction:
      // Once coordinates are set, the type alone decides: a direction activator matches, while a
      // sight activator does not, even with a picture. Without coordinates, the picture has to
      // supply the direction.
      if (hasCoords) return type == ActivatorType::direction;
      return type == ActivatorType::sight && hasAcquisition && !isTagSet(activationObjectIdKey);
    case ActivationKind::beacon:
      return isTagSet(beaconIdKey);
    case ActivationKind::spot:
      return isTagSet(activationObjectIdKey);
    case ActivationKind::ownCode:
      return type == ActivatorType::code && !isTagSet(foreignCodeKey);
    case ActivationKind::foreignCode:
      return type == ActivatorType::code && isTagSet(foreignCodeKey);
  }
  return false;
}

QString ActivatorData::activationDescription() const {
  // This is the order in which the texts appear. A kind added to the enum is left out of the
  // description until it is listed here as well.
  static constexpr std::array<ActivationKind, 7> listed{
      ActivationKind::imageRecognition, ActivationKind::ownCode, ActivationKind::foreignCode,
      ActivationKind::beacon,           ActivationKind::spot,    ActivationKind::geolocation,
      ActivationKind::direction};
  QStringList texts;
  for (const auto kind : listed) {
    if (matchesActivation(kind)) texts.append(localizedText(kind));
  }
  if (texts.isEmpty()) return localizedString(QStringLiteral("activatedNone"), taggableTable);
  // The localized format must contain a %1, which arg() replaces with the joined texts.
  return localizedString(QStringLiteral("activatedSingleLineFormat"), taggableTable).arg(texts.join(", "));
}

// Defaults are texts because tags are. The beacon count of "1" agrees with the fallback in
// beaconCriterionPasses(), and the two should change together.
std::optional<QString> ActivatorData::defaultTagValue(const QString& key) const {
  if (key == beaconsCountKey) return QStringLiteral("1");
  if (key == beaconSignalKey) return QStringLiteral("-60");
  if (key == beaconToleranceKey) return QStringLiteral("10");
  if (key == autoPlayKey) return trueValue;
  return std::nullopt;
}

// The requested language comes first, then the configured ones in their order, then the
// description without a language. Asked for "fr" with "de" and "en" configured, it tries fr, de,
// en and finally the plain key.
std::optional<QString> ActivatorData::descriptionText(const std::optional<QString>& languageId) const {
  if (languageId) {
    if (auto description = tagValue(descriptionPrefixKey + *languageId)) return description;
  }
  if (auto description = descriptionInConfiguredLanguages()) return description;
  return tagValue(descriptionKey);
}

std::optional<QString> ActivatorData::descriptionInConfiguredLanguages() const {
  for (const auto& languageId : UserSettingsDelegate::registered()->languageIds()) {
    if (auto description = tagValue(descriptionPrefixKey + languageId)) return description;
  }
  return std::nullopt;
}

// The types differ in how they use the comment: sorting prefers it to the description, the
// overview falls back on it, and the public display leaves it out. With no text found, the
// creation time stands in, so there is always a result to show.
QString ActivatorData::displayText(DisplayType type, const std::optional<QString>& languageId) const {
  std::optional<QString> text;
  switch (type) {
    case DisplayType::publicDisplay:
      text = descriptionText(languageId);
      break;
    case DisplayType::sorting:
      text = tagValue(commentKey);
      if (!text) text = descriptionText(languageId);
      break;
    case DisplayType::overview:
      text = descriptionText(languageId);
      if (!text) text = tagValue(commentKey);
      break;
  }
  return text ? *text : creationTimeText();
}

// There is just one line to offer, so a count above 1 changes nothing.
QStringList ActivatorData::contextTexts(const std::optional<QString>& /*languageId*/, int count) const {
  if (count < 1) return {};
  return {activationDescription()};
}

bool ActivatorData::supportsTag(const QString& key) const {
  static const QSet<QString> alwaysSupported{
      isEnabledKey,        descriptionKey,  descriptionPrefixKey,  commentKey,  requireHeadsetKey,
      targetTypePrefixKey, unlockObjectKey, activationObjectIdKey, beaconIdKey, objectCoordsKey};
  if (alwaysSupported.contains(key)) return true;
  // Depends on the current type, so support for this key can change when the type tag or the
  // acquisition does.
  if (key == foreignCodeKey) return activatorType() == ActivatorType::code;
  // The beacon settings refine a beacon id and are supported only while that tag has a value.
  if (key == beaconsCountKey || key == beaconSignalKey || key == beaconToleranceKey) return isTagSet(beaconIdKey);
  return false;
}

void ActivatorData::deleteFiles(const TaggableData* keeping) {
  // The cast also yields null for a null argument or an item of another class; in both cases the
  // files are deleted.
  const auto* replacing = dynamic_cast<const ActivatorData*>(keeping);
  if (replacing && replacing->_activatorId == _activatorId) return;
  for (const auto& path : {sightImageURL(_activatorId), modelFileURL(_activatorId)}) {
    // An id that cannot become a file name gives no path, and there is nothing to remove.
    if (path) FileStore::remove(*path);
  }
}

// A criterion counts only when its filter type is set and the filter carries a value for it;
// otherwise it is skipped. The first failed criterion ends the test with noMatch.
FilterConformity ActivatorData::filterScore(const FilterData& filter, bool /*withSubitems*/) const {
  if (filter.isFilterSet(FilterData::FilterType::location) && filter.locationArea() &&
      !locationCriterionPasses(*filter.locationArea()))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(FilterData::FilterType::foreignCode) && filter.foreignCode() &&
      *filter.foreignCode() != tagValue(foreignCodeKey).value_or(QString()))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(FilterData::FilterType::activationObject) && filter.activationObjectIds() &&
      !filter.activationObjectIds()->contains(tagValue(activationObjectIdKey).value_or(QString())))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(FilterData::FilterType::beaconId) && filter.beaconIds() &&
      !beaconCriterionPasses(*filter.beaconIds()))
    return FilterConformity::noMatch;
  return matchesCommonFilterCriteria(filter);
}

// Tagged coordinates pass by the distance to their centre alone, while a picture's own radius
// widens the filter: with a filter radius of 100 m, a tagged centre 105 m away fails, but a
// picture taken there with an acquisition radius of 10 m passes. An activator with neither
// coordinates, excluding tags nor a placed picture passes, since nothing contradicts the filter.
bool ActivatorData::locationCriterionPasses(const LocationArea& filterArea) const {
  // Tested before the coordinates, so a foreign code fails here even where location() would return
  // a tagged area.
  if (isTagSet(foreignCodeKey)) return false;
  if (const auto area = locationArea(objectCoordsKey)) {
    return distanceInMetres(filterArea.latitude, filterArea.longitude, area->latitude, area->longitude) <=
           filterArea.radius;
  }
  if (isTagSet(beaconIdKey) || isTagSet(activationObjectIdKey)) return false;
  // Only a picture this activator was trained with itself places it.
  if (!_acquisitionData || !_acquisitionData->deviceLocation) return true;
  const auto& device = *_acquisitionData->deviceLocation;
  return distanceInMetres(filterArea.latitude, filterArea.longitude, device.latitude, device.longitude) <=
         filterArea.radius + acquisitionRadius(*_acquisitionData);
}

// The tags describe a run of consecutive numbers, and one filter id within it is enough. BeaconId
// 100 with BeaconsCount 3 accepts 100 to 102; a count of 50 is cut to 10 and accepts 100 to 109. A
// count that is unparsable, zero or negative becomes 1, but an id that is missing or unparsable
// fails the test.
bool ActivatorData::beaconCriterionPasses(const QSet<int>& beaconIds) const {
  const auto first = parseInteger(tagValue(beaconIdKey));
  if (!first) return false;
  const auto count = std::clamp<qint64>(parseInteger(tagValue(beaconsCountKey)).value_or(1), 1, maxBeaconsCount);
  // Differences are taken without sign, so that no beacon number in a tag can overflow the test.
  return std::any_of(beaconIds.begin(), beaconIds.end(), [&](int beacon) {
    // As beacon is at least the first number, the wrapped unsigned difference is the true
    // distance: 2 against a first number of -5 gives 7.
    return beacon >= *first && static_cast<quint64>(beacon) - static_cast<quint64>(*first) < quint64(count);
  });
}

void ActivatorData::decode(const QJsonObject& json, const CodingContext& context) {
  QString activatorId;
  try {
    activatorId = JsonDecoding::requiredString(json, activatorIdJsonKey, {});
  } catch (const DecodingError&) {
    // The old key is tried whether the new one is missing or has the wrong type. If it holds no
    // string either, the rethrown error still names the new key.
    if (!json.value(legacySightIdKey).isString()) throw;
    activatorId = json.value(legacySightIdKey).toString();
  }

  std::shared_ptr<AcquisitionData> acquisition;
  // A missing key and a null both mean there is no trained picture.
  if (const QJsonValue value = json.value(acquisitionDataKey); !value.isUndefined() && !value.isNull()) {
    if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary"), {acquisitionDataKey});
    acquisition = AcquisitionData::create();
    try {
      acquisition->decode(value.toObject(), {acquisitionDataKey});
    } catch (const DecodingError&) {
      // Older files kept the focus beside the acquisition rather than in it.
      auto plain = AcquisitionInfo::create();
      // Only the focus may be missing from the record: any other defect makes this second read
      // throw as well, and that error reaches the caller. A focus absent in both places is
      // reported for the outer object.
      plain->decode(value.toObject(), {acquisitionDataKey});
      const Focus focus = readFocus(json, {});
      acquisition = AcquisitionData::create(*plain, focus.center, focus.radius);
    }
  }

  // If the base class throws here, the id and the acquisition keep their former values.
  TaggableData::decode(json, context);
  _activatorId = std::move(activatorId);
  _acquisitionData = std::move(acquisition);
}

void ActivatorData::encode(QJsonObject& json, const CodingContext& context) const {
  TaggableData::encode(json, context);
  json.insert(activatorIdJsonKey, _activatorId);
  // A default QJsonValue is null, so the key is written even without a picture and decode() reads
  // it back as absent.
  QJsonValue acquisition;
  if (_acquisitionData) {
    QJsonObject acquisitionJson;
    _acquisitionData->encode(acquisitionJson);
    acquisition = acquisitionJson;
  }
  json.insert(acquisitionDataKey, acquisition);
}

bool ActivatorData::operator==(const ActivatorData& other) const {
  return TaggableData::operator==(other) && _activatorId == other._activatorId &&
         sameAcquisitionData(_acquisitionData, other._acquisitionData);
}

std::shared_ptr<ActivatorData::AcquisitionData> ActivatorData::AcquisitionData::create(const AcquisitionInfo& info,
                                                                                       QPointF focusCenter,
                                                                                       float focusRadius) {
  auto acquisition = std::shared_ptr<AcquisitionData>(new AcquisitionData(info));
  acquisition->focusCenter = focusCenter;
  acquisition->focusRadius = focusRadius;
  return acquisition;
}

void ActivatorData::AcquisitionData::decode(const QJsonObject& json, const QStringList& codingPath) {
  // The focus has to be read before the base class decodes, because that call already changes the
  // inherited fields; a bad focus found afterwards would leave the record half updated.
  const Focus focus = readFocus(json, codingPath);
  AcquisitionInfo::decode(json, codingPath);
  focusCenter = focus.center;
  focusRadius = focus.radius;
}

void ActivatorData::AcquisitionData::encode(QJsonObject& json) const {
  AcquisitionInfo::encode(json);
  // Writes the [x, y] array that readFocus() expects. Widening the radius to double is exact, so
  // narrowing it again gives the same float.
  json.insert(focusCenterKey, QJsonArray{focusCenter.x(), focusCenter.y()});
  json.insert(focusRadiusKey, static_cast<double>(focusRadius));
}

// The coordinates are compared one by one because QPointF's own == is approximate.
bool ActivatorData::AcquisitionData::operator==(const AcquisitionData& other) const {
  return AcquisitionInfo::operator==(other) && focusCenter.x() == other.focusCenter.x() &&
         focusCenter.y() == other.focusCenter.y() && focusRadius == other.focusRadius;
}
