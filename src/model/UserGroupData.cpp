/*
 * Creates user groups, reads and writes them as JSON and words their name and accessibility for
 * display. The parsers of single flags and presets throw on the first bad field; the list readers
 * around them catch that for each entry, report it through leaveOut and go on. Decoding collects
 * its results in locals and assigns them after the base class has succeeded. The map of default
 * states is derived from the flag list, so code that changes the list has to rebuild the map, as
 * decoding and encoding do here.
 */
#include "model/UserGroupData.h"

#include "core/DecodingError.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "platform/app/Log.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

const QString groupIdKey = QStringLiteral("groupId");
const QString contentFlagListKey = QStringLiteral("contentFlagList");
const QString contentPresetListKey = QStringLiteral("contentPresetList");
// Used inside flags and presets; the group's own description is a tag, read with descriptionKey.
const QString descriptionJsonKey = QStringLiteral("description");
const QString flagIdToValueMapKey = QStringLiteral("flagIdToValueMap");

FilterData::FilterState stateFromJson(const QJsonValue& value, const QStringList& codingPath) {
  if (!value.isString()) throw DecodingError::typeMismatch(QStringLiteral("String"), codingPath);
  const auto state = FilterData::filterStateFromRawValue(value.toString());
  // An unknown state text is an error rather than a fallback to some default, so the flag or
  // preset holding it is left out.
  if (!state)
    throw DecodingError::dataCorrupted(codingPath, QStringLiteral("Unknown filter state '%1'").arg(value.toString()));
  return *state;
}

QJsonObject objectAt(const QJsonValue& value, const QStringList& codingPath) {
  if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), codingPath);
  return value.toObject();
}

UserGroupData::ContentFlagData flagFromJson(const QJsonValue& value, const QStringList& codingPath) {
  const QJsonObject json = objectAt(value, codingPath);
  const QString stateKey = QStringLiteral("defaultFilter");
  // Checked separately because value() returns undefined for a missing key, which stateFromJson
  // would report as a wrong type instead of a missing key.
  if (!json.contains(stateKey)) throw DecodingError::keyNotFound(stateKey, codingPath);
  // The values fill ContentFlagData by position. The two booleans stand side by side, so swapping
  // them would still compile. Braces evaluate left to right, so the first bad field is the one
  // reported.
  return {JsonDecoding::requiredString(json, QStringLiteral("id"), codingPath),
          JsonDecoding::requiredString(json, descriptionJsonKey, codingPath),
          stateFromJson(json.value(stateKey), codingPath + QStringList{stateKey}),
          JsonDecoding::requiredBool(json, QStringLiteral("isInternal"), codingPath),
          JsonDecoding::requiredBool(json, QStringLiteral("isCommercial"), codingPath)};
}

// The result does not hold the preset's id, which is the key under which presetsFromJson stores
// it.
UserGroupData::ContentPresetData presetFromJson(const QJsonValue& value, const QStringList& codingPath) {
  const QJsonObject json = objectAt(value, codingPath);
  UserGroupData::ContentPresetData preset{JsonDecoding::requiredString(json, descriptionJsonKey, codingPath), {}};
  if (!json.contains(flagIdToValueMapKey)) throw DecodingError::keyNotFound(flagIdToValueMapKey, codingPath);
  const QStringList mapPath = codingPath + QStringList{flagIdToValueMapKey};
  const QJsonObject states = objectAt(json.value(flagIdToValueMapKey), mapPath);
  // One unreadable state throws and costs the whole preset, so no preset is kept with some of its
  // states missing. For preset "p1" and flag "f2" the path reads contentPresetList, p1,
  // flagIdToValueMap, f2.
  for (auto entry = states.begin(); entry != states.end(); ++entry)
    preset.flagIdToValueMap[entry.key()] = stateFromJson(entry.value(), mapPath + QStringList{entry.key()});
  return preset;
}

// Logged for the server's groups, and noted for a stored group, whose file then keeps its original.
void leaveOut(const CodingContext& context, const QString& groupId, const QString& what, const QStringList& codingPath,
              const QString& reason) {
  // The coding path does not name the group, so the log line adds its id, as in "Group g1:
  // unreadable content flag left out: contentFlagList.2: ...". Passing all three texts to one arg
  // call keeps a "%1" inside any of them from being replaced.
  Log::print(QStringLiteral("Group %1: unreadable %2 left out: %3")
                 .arg(groupId, what, codingPath.join('.') + QStringLiteral(": ") + reason));
  context.noteLeftOut(codingPath, reason);
}

void leaveOut(const CodingContext& context, const QString& groupId, const QString& what, const DecodingError& error) {
  leaveOut(context, groupId, what, error.codingPath(), error.description());
}

// A damaged flag or preset is left out on its own: dropping the whole list would silently lose the
// group's "exclude" flags, and the next save would make the loss permanent.
std::vector<UserGroupData::ContentFlagData> flagsFromJson(const QJsonObject& json, const QString& groupId,
                                                          const CodingContext& context) {
  std::vector<UserGroupData::ContentFlagData> flags;
  const QJsonValue list = json.value(contentFlagListKey);
  // A group without the key simply has no flags; a null or any other non-array is reported.
  if (list.isUndefined()) return flags;
  if (!list.isArray()) {
    leaveOut(context, groupId, contentFlagListKey, {contentFlagListKey}, QStringLiteral("not an array"));
    return flags;
  }
  const QJsonArray array = list.toArray();
  for (qsizetype index = 0; index < array.size(); ++index) {
    try {
      // Nothing is appended when flagFromJson throws. With the second of three flags damaged, the
      // result holds two in their old order, and the report names index 1, the position in the
      // JSON array.
      flags.push_back(flagFromJson(array.at(index), {contentFlagListKey, QString::number(index)}));
    } catch (const DecodingError& error) {
      leaveOut(context, groupId, QStringLiteral("content flag"), error);
    }
  }
  return flags;
}

std::map<QString, UserGroupData::ContentPresetData> presetsFromJson(const QJsonObject& json, const QString& groupId,
                                                                    const CodingContext& context) {
  std::map<QString, UserGroupData::ContentPresetData> presets;
  const QJsonValue list = json.value(contentPresetListKey);
  if (list.isUndefined()) return presets;
  if (!list.isObject()) {
    leaveOut(context, groupId, contentPresetListKey, {contentPresetListKey}, QStringLiteral("not an object"));
    return presets;
  }
  const QJsonObject object = list.toObject();
  for (auto entry = object.begin(); entry != object.end(); ++entry) {
    try {
      // The parse runs before operator[] creates the entry, so a damaged preset leaves no empty
      // one under its id.
      presets[entry.key()] = presetFromJson(entry.value(), {contentPresetListKey, entry.key()});
    } catch (const DecodingError& error) {
      leaveOut(context, groupId, QStringLiteral("content preset"), error);
    }
  }
  return presets;
}

QJsonObject flagToJson(const UserGroupData::ContentFlagData& flag) {
  return {{QStringLiteral("id"), flag.id},
          {descriptionJsonKey, flag.description},
          {QStringLiteral("defaultFilter"), FilterData::rawValue(flag.defaultFilter)},
          {QStringLiteral("isInternal"), flag.isInternal},
          {QStringLiteral("isCommercial"), flag.isCommercial}};
}

QJsonObject presetToJson(const UserGroupData::ContentPresetData& preset) {
  QJsonObject states;
  // Written as raw texts, the form that filterStateFromRawValue turns back into states when the
  // preset is read.
  for (const auto& [flagId, state] : preset.flagIdToValueMap) states.insert(flagId, FilterData::rawValue(state));
  return {{descriptionJsonKey, preset.description}, {flagIdToValueMapKey, states}};
}

}  // namespace

std::shared_ptr<UserGroupData> UserGroupData::initWithGroupId(const QString& groupId) {
  // The constructor is protected, which rules out make_shared, so the object is created with new
  // inside this static member.
  auto group = std::shared_ptr<UserGroupData>(new UserGroupData(groupId));
  group->setCreationTime(QDateTime::currentDateTimeUtc());
  return group;
}

// Only the exact text "public" counts; a missing tag or another spelling such as "Public" makes
// the group private.
bool UserGroupData::isPublic() const { return tagValue(accessibilityKey) == QStringLiteral("public"); }

void UserGroupData::rebuildContentFlagDefaults() const {
  // Built afresh and then moved in, so flags that left the list vanish from the map too. If an id
  // occurs twice, the later flag's default wins. The method can be const because the map is
  // mutable, which lets encode call it.
  std::map<QString, FilterData::FilterState> defaults;
  for (const auto& flag : contentFlagList) defaults[flag.id] = flag.defaultFilter;
  contentFlagIdToDefaultMap = std::move(defaults);
}

QString UserGroupData::displayText(DisplayType type, const std::optional<QString>& /*languageId*/) const {
  // Groups supply no text for sorting; a caller that sorts by this gets the same empty key for
  // each group.
  if (type == DisplayType::sorting) return {};
  const QString description = tagValue(descriptionKey).value_or(QString());
  if (type == DisplayType::publicDisplay) return description;
  const QString access = isPublic() ? QStringLiteral("public") : QStringLiteral("private");
  // The word "public" or "private" serves as the key of the translation, so a group named Choir
  // shows as "Choir: " and the translated word.
  return description + QStringLiteral(": ") + localizedString(access, QStringLiteral("Localizable"));
}

QString UserGroupData::nameAndAccessText() const {
  const QString table = QStringLiteral("Localizable");
  const QString access = localizedString(isPublic() ? QStringLiteral("publicGroupAccess") : QStringLiteral("privateGroupAccess"), table);
  // Both values go into one arg call, so a group name that contains "%2" stays as it is instead of
  // being replaced by the access text.
  return localizedString(QStringLiteral("groupNameAndAccessFormat"), table)
      .arg(displayText(DisplayType::publicDisplay, std::nullopt), access);
}

QStringList UserGroupData::contextTexts(const std::optional<QString>& /*languageId*/, int /*count*/) const {
  if (const auto comment = tagValue(commentKey)) return {*comment};
  return {};
}

void UserGroupData::decode(const QJsonObject& json, const CodingContext& context) {
  // Read first because the flag and preset readers need the id for their log lines, and because
  // without it nothing else should be touched.
  QString groupId = JsonDecoding::requiredString(json, groupIdKey, {});
  auto flags = flagsFromJson(json, groupId, context);
  auto presets = presetsFromJson(json, groupId, context);
  // The last step that may throw a DecodingError. If the assignments below came first, a failure
  // here would leave new flags next to the old tags.
  TaggableData::decode(json, context);

  _groupId = std::move(groupId);
  contentFlagList = std::move(flags);
  contentFlagPresets = std::move(presets);
  // Has to follow the assignment of contentFlagList, from which it reads.
  rebuildContentFlagDefaults();
}

void UserGroupData::encode(QJsonObject& json, const CodingContext& context) const {
  // The base class writes first; insert replaces an existing key, so the group's own entries would
  // prevail over equal names.
  TaggableData::encode(json, context);
  json.insert(groupIdKey, _groupId);
  QJsonArray flags;
  for (const auto& flag : contentFlagList) flags.append(flagToJson(flag));
  json.insert(contentFlagListKey, flags);
  QJsonObject presets;
  for (const auto& [presetId, preset] : contentFlagPresets) presets.insert(presetId, presetToJson(preset));
  json.insert(contentPresetListKey, presets);
  // The default map is not stored in the JSON; this only brings the copy in memory in line with
  // the list just written.
  rebuildContentFlagDefaults();
}
