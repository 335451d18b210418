#include "server/ServerCommunicationManager.h"

#include "platform/app/SharedInstance.h"

std::shared_ptr<ServerCommunicationManager> ServerCommunicationManager::shared() {
  return SharedInstance<ServerCommunicationManager>::get(
      [] { return std::shared_ptr<ServerCommunicationManager>(new ServerCommunicationManager()); });
}

ServerCommunicationManager::UserFeedbackInfo& ServerCommunicationManager::userFeedbackInfo(const QStringList& path) {
  return _userFeedbackInfos[path.join(QLatin1Char('/'))];
}
