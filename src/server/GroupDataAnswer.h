#pragma once

#include "model/UserGroupData.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class UserGroupServerData;

// Builds a group from a "getGroupData" answer. Flags and presets that lack their required keys are left out.
class GroupDataAnswer {
 public:
  // Null when "description", "comment" or "publicAccess" is missing or of another type.
  static std::shared_ptr<UserGroupServerData> makeGroup(const QString& groupId, const QJsonObject& record);

 private:
  static void applyTags(UserGroupServerData& group, const QJsonObject& record);
  static std::vector<UserGroupData::ContentFlagData> contentFlags(const QJsonObject& record);
  static std::optional<UserGroupData::ContentFlagData> contentFlag(const QJsonValue& element);
  static void addPreset(UserGroupServerData& group, const QJsonValue& element);
  static QString presetDescription(const QJsonObject& preset, const QString& presetId);
};
