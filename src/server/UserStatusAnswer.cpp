#include "server/UserStatusAnswer.h"

#include "core/FileSystemManager.h"
#include "model/UserGroupData.h"
#include "model/UserServerData.h"
#include "platform/app/Log.h"
#include "server/Acknowledgement.h"

#include <QImage>

#include <algorithm>

namespace {

const QString unassignedGroupKey = QStringLiteral("unassigned");

}  // namespace

void UserStatusAnswer::apply(UserServerData& user, const QJsonObject& record) {
  user.performChanges(false, true, [&] {
    if (const auto revision = Acknowledgement::integer(record, Acknowledgement::revisionKey))
      user.setServerRevision(*revision);
    user.setNickname(Acknowledgement::string(record, QStringLiteral("nickname")).value_or(QString()));
    user.setEmail(Acknowledgement::string(record, QStringLiteral("email")).value_or(QString()));
    applyAvatar(user, record);
    applyRights(user, record);
    applyFavourites(user, record);
  });
}

void UserStatusAnswer::applyAvatar(UserServerData& user, const QJsonObject& record) {
  const auto text = Acknowledgement::string(record, QStringLiteral("avatar"));
  const auto bytes = text ? Acknowledgement::decodeBase64(*text) : std::nullopt;
  if (!bytes) return;
  QImage picture;
  if (picture.loadFromData(*bytes)) {
    user.setAvatar(picture);
  } else {
    user.setAvatar(std::nullopt);
  }
}

void UserStatusAnswer::applyRights(UserServerData& user, const QJsonObject& record) {
  const auto rights = Acknowledgement::string(record, QStringLiteral("rights"));
  const QJsonValue groupMap = record.value(QStringLiteral("groupMap"));
  if (!rights || !groupMap.isObject()) return;
  std::map<QString, UserData::RightData> groupRights;
  const QJsonObject groups = groupMap.toObject();
  if (!Acknowledgement::fitsListLimit(groups.size(), QStringLiteral("Group map"))) return;
  for (auto entry = groups.begin(); entry != groups.end(); ++entry) {
    if (!entry.value().isString()) return;
    const QString groupId = entry.key() == unassignedGroupKey ? UserGroupData::noGroupId : entry.key();
    groupRights[groupId] = UserData::RightData::initFromIdList(entry.value().toString());
  }
  user.setGeneralRights(UserData::RightData::initFromIdList(*rights));
  user.setGroupRights(std::move(groupRights));
}

void UserStatusAnswer::applyFavourites(UserServerData& user, const QJsonObject& record) {
  const auto ids = Acknowledgement::strings(record.value(QStringLiteral("favouriteObjectIds")));
  if (!ids) return;
  if (!std::all_of(ids->begin(), ids->end(), FileSystemManager::isSafeFileName)) {
    Log::print(QStringLiteral("Favourites of the server ignored: not all of them are object ids"));
    return;
  }
  user.setFavouriteObjectIds(QSet<QString>(ids->begin(), ids->end()));
}
