#pragma once

#include "model/UserData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

class UserServerData;

// A "requestUserStatus" answer, read once and applied to the current user in one change batch. Keys that are
// missing or malformed leave their fields as they were, except nickname and e-mail address, which become
// empty. Ids and texts longer than any user's count as malformed and are refused with a log line: the user
// is kept in a file that is written whole on the main thread.
class UserStatusAnswer {
 public:
  explicit UserStatusAnswer(const QJsonObject& record);

  void apply(UserServerData& user) const;
  // Absent when missing, malformed or refused.
  const std::optional<QString>& nickname() const { return _nickname; }
  const std::optional<QString>& email() const { return _email; }

 private:
  struct Rights {
    UserData::RightData general;
    std::map<QString, UserData::RightData> groups;
  };

  static std::optional<Rights> readRights(const QJsonObject& record);
  static std::optional<QSet<QString>> readFavourites(const QJsonObject& record);
  void applyAvatar(UserServerData& user) const;

  std::optional<qint64> _revision;
  std::optional<QString> _nickname;
  std::optional<QString> _email;
  std::optional<QByteArray> _avatar;
  std::optional<Rights> _rights;
  std::optional<QSet<QString>> _favourites;
};
