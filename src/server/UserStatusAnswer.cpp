/*
 * Reads the server's JSON answer about a user into optional fields and writes them into the user.
 * The constructor does the reading and checking, and takes rights and favourites each whole or not
 * at all; apply then copies what was read and decodes only the avatar picture. An empty optional
 * stands for a missing as well as for a refused value, and apply settles field by field whether
 * that clears the user's value or keeps it.
 */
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

// A text over the limit comes back empty just like a missing one, so apply clears the nickname or
// e-mail address in both cases.
std::optional<QString> limitedText(const QJsonObject& record, const QString& key, const QString& what) {
  auto text = Acknowledgement::string(record, key);
  if (text && !Acknowledgement::fitsTextLimit(*text, what)) return std::nullopt;
  return text;
}

std::optional<UserData::RightData> rightsOf(const QString& idList) {
  if (!Acknowledgement::fitsTextLimit(idList, QStringLiteral("Rights of the server"))) return std::nullopt;
  return UserData::RightData::initFromIdList(idList);
}

}  // namespace

UserStatusAnswer::UserStatusAnswer(const QJsonObject& record)
    : _revision(Acknowledgement::integer(record, Acknowledgement::revisionKey)),
      _nickname(limitedText(record, QStringLiteral("nickname"), QStringLiteral("Nickname of the server"))),
      _email(limitedText(record, QStringLiteral("email"), QStringLiteral("E-mail address of the server"))),
      _rights(readRights(record)),
      _favourites(readFavourites(record)) {
  if (const auto avatar = Acknowledgement::string(record, QStringLiteral("avatar")))
    _avatar = Acknowledgement::decodeBase64(*avatar);
}

void UserStatusAnswer::apply(UserServerData& user) const {
  user.performChanges(false, true, [&] {
    if (_revision) user.setServerRevision(*_revision);
    user.setNickname(_nickname.value_or(QString()));
    user.setEmail(_email.value_or(QString()));
    applyAvatar(user);
    // General and group rights were read together and are replaced together.
    if (_rights) {
      user.setGeneralRights(_rights->general);
      user.setGroupRights(_rights->groups);
    }
    if (_favourites) user.setFavouriteObjectIds(*_favourites);
  });
}

void UserStatusAnswer::applyAvatar(UserServerData& user) const {
  // Without avatar bytes the current picture stays; bytes that Qt cannot load as an image, an
  // empty array included, remove it.
  if (!_avatar) return;
  QImage picture;
  if (picture.loadFromData(*_avatar)) {
    user.setAvatar(picture);
  } else {
    user.setAvatar(std::nullopt);
  }
}

// Group ids name groups as object ids name objects.
std::optional<UserStatusAnswer::Rights> UserStatusAnswer::readRights(const QJsonObject& record) {
  const auto general = Acknowledgement::string(record, QStringLiteral("rights"));
  const QJsonValue groupMap = record.value(QStringLiteral("groupMap"));
  if (!general || !groupMap.isObject()) return std::nullopt;
  const QJsonObject groups = groupMap.toObject();
  if (!Acknowledgement::fitsListLimit(groups.size(), QStringLiteral("Group map"))) return std::nullopt;
  Rights rights;
  // One bad key or value gives up the whole map, so the user never gets rights for only some of
  // the groups sent.
  for (auto entry = groups.begin(); entry != groups.end(); ++entry) {
    if (entry.key() != unassignedGroupKey && !FileSystemManager::isSafeFileName(entry.key())) {
      Log::print(QStringLiteral("Group map of the server ignored: not all of its keys are group ids"));
      return std::nullopt;
    }
    const auto groupRights = entry.value().isString() ? rightsOf(entry.value().toString()) : std::nullopt;
    if (!groupRights) return std::nullopt;
    // The entry "unassigned" is stored under noGroupId; any other key is itself the group id.
    rights.groups[entry.key() == unassignedGroupKey ? UserGroupData::noGroupId : entry.key()] = *groupRights;
  }
  const auto generalRights = rightsOf(*general);
  if (!generalRights) return std::nullopt;
  rights.general = *generalRights;
  return rights;
}

std::optional<QSet<QString>> UserStatusAnswer::readFavourites(const QJsonObject& record) {
  const auto ids = Acknowledgement::strings(record.value(QStringLiteral("favouriteObjectIds")));
  if (!ids) return std::nullopt;
  // A single bad id refuses the whole list, and the user keeps the earlier favourites. An empty
  // list passes this check; duplicates merge in the set.
  if (!std::all_of(ids->begin(), ids->end(), FileSystemManager::isSafeFileName)) {
    Log::print(QStringLiteral("Favourites of the server ignored: not all of them are object ids"));
    return std::nullopt;
  }
  return QSet<QString>(ids->begin(), ids->end());
}
