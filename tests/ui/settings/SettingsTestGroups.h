/*
 * Builds a group from an id, a description and optional presets, gives it one preferred content
 * flag, "kids", and inserts it into the shared server world. The insert comes last, when the group
 * is fully set up.
 */
#pragma once

#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"

#include <QString>

#include <map>
#include <memory>

// Puts a confirmed group into the server world, as the group's subscription leaves it.
inline std::shared_ptr<UserGroupServerData> addSettingsTestGroup(
    const QString& groupId, const QString& description,
    const std::map<QString, UserGroupData::ContentPresetData>& presets = {}, bool confirmed = true,
    bool isPublic = true) {
  auto group = UserGroupServerData::initWithGroupId(groupId);
  group->setTagValue(QStringLiteral("Description"), description);
  group->setTagValue(UserGroupData::accessibilityKey, isPublic ? QStringLiteral("public") : QStringLiteral("private"));
  group->contentFlagPresets = presets;
  group->contentFlagList = {{QStringLiteral("kids"), QStringLiteral("For children"),
                             FilterData::FilterState::prefer, false, false}};
  // Follows the assignment of the flag list, because the defaults have to be rebuilt to cover
  // "kids".
  group->rebuildContentFlagDefaults();
  group->isGroupConfirmed = confirmed;
  WorldServerData::shared()->groups()->insert(group);
  return group;
}
