/*
 * Passes the model's calls on to the shared communication manager and holds no state itself.
 */
#include "server/SharedServerLink.h"

#include "server/ServerCommunicationManager.h"

std::optional<QString> SharedServerLink::serverGroupsFileUrl() const {
  return ServerCommunicationManager::shared()->serverGroupsFileUrl();
}

void SharedServerLink::mediaPlayed(const QStringList& path) {
  // Adds through the returned reference, so repeated plays of one path accumulate.
  ServerCommunicationManager::shared()->userFeedbackInfo(path).callCounter += 1;
}
