#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// The single link to the content server. Only the usage records are here so far; the connection and the
// commit of change messages are not wired in yet.
class ServerCommunicationManager {
 public:
  // How often the user used one item.
  struct UserFeedbackInfo {
    int callCounter = 0;
  };

  static std::shared_ptr<ServerCommunicationManager> shared();
  virtual ~ServerCommunicationManager() = default;

  // The record of the item at the path, created when missing.
  UserFeedbackInfo& userFeedbackInfo(const QStringList& path);

 protected:
  ServerCommunicationManager() = default;

 private:
  std::map<QString, UserFeedbackInfo> _userFeedbackInfos;
};
