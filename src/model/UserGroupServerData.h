#pragma once

#include "model/UserGroupData.h"

#include <QString>

#include <memory>
#include <optional>

// The server's copy of a user group with the state of the user's subscription to it. The subscription
// is the user's own and lives only in the group cache; server messages carry none of it.
class UserGroupServerData : public UserGroupData {
 public:
  static std::shared_ptr<UserGroupServerData> initWithGroupId(const QString& groupId);

  qint64 serverRevision = 0;
  bool isGroupConfirmed = false;
  // The "LicenseId" the user accepted; a different current one asks again.
  std::optional<QString> confirmedLicenseId;

  virtual bool isLicenseConfirmRequired() const;
  virtual std::optional<QString> projectUrl(const std::optional<QString>& language) const;
  virtual std::optional<QString> licenseUrl(const std::optional<QString>& language) const;

  // A group fetched again from the server replaces the held one; the user's subscription must survive
  // that, so the new group takes it over from the one it replaces.
  void keepSubscriptionOf(const UserGroupServerData& previous);

  // Cache entries read leniently: a field that cannot be read keeps its initial value.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  explicit UserGroupServerData(QString groupId) : UserGroupData(std::move(groupId)) {}

 private:
  std::optional<QString> localizedUrl(const std::optional<QString>& language, const QString& stem) const;
};
