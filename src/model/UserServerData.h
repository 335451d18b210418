#pragma once

#include "model/UserData.h"

// The current user as the server last delivered it; the content of the settings file "UserData".
class UserServerData : public UserData {
 public:
  static std::shared_ptr<UserServerData> create() { return std::shared_ptr<UserServerData>(new UserServerData()); }

  qint64 serverRevision() const { return _serverRevision; }
  void setServerRevision(qint64 revision) { _serverRevision = revision; }

  // Observers hear of a sign-out once.
  void clear() override;

  // The revision travels in files only, never in server messages.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  UserServerData() = default;

 private:
  qint64 _serverRevision = 0;
};
