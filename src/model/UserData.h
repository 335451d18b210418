#pragma once

#include "core/CodingContext.h"
#include "core/ObservableObject.h"
#include "model/AccessRightsProtocol.h"

#include <QImage>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// The user account as the device knows it. Every rights decision starts from the current user. Setters
// notify nobody: whoever changes user data announces the change.
class UserData : public ObservableObject {
 public:
  // The rights of one scope (general, or one group), as the texts of the rights held.
  class RightData : public AccessRightsProtocol {
   public:
    RightData() = default;
    explicit RightData(QSet<QString> ids) : _ids(std::move(ids)) {}
    // The server sends a scope's rights as one text of ids separated by ";".
    static RightData initFromIdList(const QString& text);

    bool hasRight(AccessRight right) const override { return _ids.contains(rawValue(right)); }
    const QSet<QString>& ids() const { return _ids; }
    void setIds(QSet<QString> ids) { _ids = std::move(ids); }

    // Throws DecodingError.
    static RightData fromJson(const QJsonObject& json, const QStringList& codingPath = {});
    QJsonObject toJson() const;

   private:
    QSet<QString> _ids;
  };

  static std::shared_ptr<UserData> create() { return std::shared_ptr<UserData>(new UserData()); }

  const std::optional<QString>& userId() const { return _userId; }
  void setUserId(std::optional<QString> userId) { _userId = std::move(userId); }
  const QString& nickname() const { return _nickname; }
  void setNickname(QString nickname) { _nickname = std::move(nickname); }
  const QString& email() const { return _email; }
  void setEmail(QString email) { _email = std::move(email); }
  const std::optional<QImage>& avatar() const { return _avatar; }
  void setAvatar(std::optional<QImage> avatar) { _avatar = std::move(avatar); }
  const RightData& generalRights() const { return _generalRights; }
  void setGeneralRights(RightData rights) { _generalRights = std::move(rights); }
  const std::map<QString, RightData>& groupRights() const { return _groupRights; }
  void setGroupRights(std::map<QString, RightData> rights) { _groupRights = std::move(rights); }
  const QSet<QString>& favouriteObjectIds() const { return _favouriteObjectIds; }
  void setFavouriteObjectIds(QSet<QString> ids) { _favouriteObjectIds = std::move(ids); }

  QStringList groupIds() const;
  // The groups whose content the user sees as their own: those where the user holds the member right (an
  // administrator of the group or of everything counts as well). Meant for the current user.
  bool isMemberOf(const QString& groupId) const;
  QSet<QString> memberGroupIds() const;

  // Signs the user out.
  virtual void clear();

  // Throws DecodingError and leaves the user as it was. Unreadable rights and favourites are left out
  // instead of failing, a missing avatar is no avatar and data that is no picture none either; what is
  // left out is noted in the context's report.
  virtual void decode(const QJsonObject& json, const CodingContext& context);
  virtual void encode(QJsonObject& json, const CodingContext& context) const;

 protected:
  UserData() = default;

 private:
  std::optional<QString> _userId;
  QString _nickname;
  QString _email;
  std::optional<QImage> _avatar;
  RightData _generalRights;
  std::map<QString, RightData> _groupRights;
  QSet<QString> _favouriteObjectIds;
};
