#pragma once

#include "core/AccessRightsProtocol.h"
#include "core/ObservableObject.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>

// The user account as the device knows it. Every rights decision starts from the current user.
class UserData : public ObservableObject {
 public:
  // The rights of one scope (general, or one group), as the texts of the rights held.
  class RightData : public AccessRightsProtocol {
   public:
    RightData() = default;
    explicit RightData(QSet<QString> ids) : _ids(std::move(ids)) {}

    bool hasRight(AccessRight right) const override { return _ids.contains(rawValue(right)); }
    const QSet<QString>& ids() const { return _ids; }
    void setIds(QSet<QString> ids) { _ids = std::move(ids); }

   private:
    QSet<QString> _ids;
  };

  static std::shared_ptr<UserData> create() { return std::shared_ptr<UserData>(new UserData()); }

  const std::optional<QString>& userId() const { return _userId; }
  void setUserId(std::optional<QString> userId) { _userId = std::move(userId); }
  const RightData& generalRights() const { return _generalRights; }
  void setGeneralRights(RightData rights) { _generalRights = std::move(rights); }
  const std::map<QString, RightData>& groupRights() const { return _groupRights; }
  void setGroupRights(std::map<QString, RightData> rights) { _groupRights = std::move(rights); }

 protected:
  UserData() = default;

 private:
  std::optional<QString> _userId;
  RightData _generalRights;
  std::map<QString, RightData> _groupRights;
};
