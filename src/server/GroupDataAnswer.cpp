/*
 * Turns one JSON record into a group. makeGroup first checks the required keys, then creates the
 * group and has the helpers fill in tags, content flags and presets. A flag or preset that cannot
 * be read is dropped by itself and does not cost the group. The helpers keep no state; preset
 * descriptions also depend on the languages in the settings.
 */
#include "server/GroupDataAnswer.h"

#include "model/UserGroupServerData.h"
#include "server/Acknowledgement.h"
#include "settings/SettingsManager.h"

#include <QJsonArray>

namespace {

const QString descriptionKey = QStringLiteral("description");
const QString commentKey = QStringLiteral("comment");
const QString publicAccessKey = QStringLiteral("publicAccess");

// An absent name and one that filterStateFromRawValue does not know both end as irrelevant.
FilterData::FilterState stateOrIrrelevant(const std::optional<QString>& name) {
  const auto state = name ? FilterData::filterStateFromRawValue(*name) : std::nullopt;
  return state.value_or(FilterData::FilterState::irrelevant);
}

}  // namespace

std::shared_ptr<UserGroupServerData> GroupDataAnswer::makeGroup(const QString& groupId, const QJsonObject& record) {
  // Tested before the group is created, so applyTags can read these three keys without checking
  // their types again.
  if (!Acknowledgement::string(record, descriptionKey) || !Acknowledgement::string(record, commentKey) ||
      !Acknowledgement::boolean(record, publicAccessKey))
    return nullptr;
  auto group = UserGroupServerData::initWithGroupId(groupId);
  applyTags(*group, record);
  // A record without a readable revision counts as revision 1.
  group->serverRevision = Acknowledgement::integer(record, Acknowledgement::revisionKey).value_or(1);
  group->contentFlagList = contentFlags(record);
  group->rebuildContentFlagDefaults();
  for (const QJsonValue element : record.value(QStringLiteral("filterPresets")).toArray()) addPreset(*group, element);
  return group;
}

void GroupDataAnswer::applyTags(UserGroupServerData& group, const QJsonObject& record) {
  const QJsonValue tags = record.value(QStringLiteral("tags"));
  const QJsonObject tagRecord = tags.toObject();
  // One value that is not a string drops the whole "tags" object: {"a": "x", "b": 3} sets neither
  // a nor b. An empty object passes, as all_of holds for no elements.
  const bool allStrings =
      std::all_of(tagRecord.begin(), tagRecord.end(), [](const QJsonValue& v) { return v.isString(); });
  if (tags.isObject() && allStrings) {
    for (auto tag = tagRecord.begin(); tag != tagRecord.end(); ++tag)
      group.setTagValue(tag.key(), tag.value().toString());
  }
  // Set after the entries of "tags", so that an entry there under the same key does not have the
  // last word.
  group.setTagValue(TaggableData::descriptionKey, record.value(descriptionKey).toString());
  group.setTagValue(TaggableData::commentKey, record.value(commentKey).toString());
  group.setTagValue(UserGroupData::accessibilityKey,
                    record.value(publicAccessKey).toBool() ? QStringLiteral("public") : QStringLiteral("private"));
}

std::vector<UserGroupData::ContentFlagData> GroupDataAnswer::contentFlags(const QJsonObject& record) {
  std::vector<UserGroupData::ContentFlagData> flags;
  // A missing list, or a value that is not an array, reads as an empty array and gives no flags.
  for (const QJsonValue element : record.value(QStringLiteral("contentFlagList")).toArray()) {
    if (auto flag = contentFlag(element)) flags.push_back(std::move(*flag));
  }
  return flags;
}

// Only "id" is required. {"id": "a"} gives a flag described as "a", with the state irrelevant and
// both booleans false.
std::optional<UserGroupData::ContentFlagData> GroupDataAnswer::contentFlag(const QJsonValue& element) {
  const QJsonObject json = element.toObject();
  const auto id = Acknowledgement::string(json, QStringLiteral("id"));
  if (!id) return std::nullopt;
  return UserGroupData::ContentFlagData{
      *id, Acknowledgement::string(json, descriptionKey).value_or(*id),
      stateOrIrrelevant(Acknowledgement::string(json, QStringLiteral("defaultFilter"))),
      Acknowledgement::boolean(json, QStringLiteral("internal")).value_or(false),
      Acknowledgement::boolean(json, QStringLiteral("commercial")).value_or(false)};
}

void GroupDataAnswer::addPreset(UserGroupServerData& group, const QJsonValue& element) {
  const QJsonObject json = element.toObject();
  const auto id = Acknowledgement::string(json, QStringLiteral("id"));
  const QJsonValue flags = json.value(QStringLiteral("flags"));
  // toObject would turn a wrong type into an empty object, so the type is tested here; an empty
  // "flags" object still makes a preset.
  if (!id || !flags.isObject()) return;
  UserGroupData::ContentPresetData preset{presetDescription(json, *id), {}};
  const QJsonObject flagRecord = flags.toObject();
  for (auto flag = flagRecord.begin(); flag != flagRecord.end(); ++flag) {
    // toString gives an empty text for a value of another type, so the isString test below decides
    // about such values, whatever the lookup returned. A flag that fails is skipped and the others
    // stay.
    const auto state = FilterData::filterStateFromRawValue(flag.value().toString());
    if (flag.value().isString() && state) preset.flagIdToValueMap[flag.key()] = *state;
  }
  // When two presets share an id, the later one replaces the earlier.
  group.contentFlagPresets[*id] = std::move(preset);
}

// The first language in the settings' order with a string under its key wins: with "de" before
// "en" and only "description_en" present, that text is taken. The id is the last resort.
QString GroupDataAnswer::presetDescription(const QJsonObject& preset, const QString& presetId) {
  for (const auto& language : SettingsManager::shared()->languages()) {
    if (const auto text = Acknowledgement::string(preset, QStringLiteral("description_") + language.id)) return *text;
  }
  return presetId;
}
