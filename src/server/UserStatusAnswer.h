#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

class UserServerData;

// Applies a "requestUserStatus" answer to the current user, in one change batch. Keys that are missing
// or malformed leave their fields as they were, except nickname and e-mail address, which become empty.
class UserStatusAnswer {
 public:
  static void apply(UserServerData& user, const QJsonObject& record);

 private:
  static void applyAvatar(UserServerData& user, const QJsonObject& record);
  static void applyRights(UserServerData& user, const QJsonObject& record);
  static void applyFavourites(UserServerData& user, const QJsonObject& record);
};
