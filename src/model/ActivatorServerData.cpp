/*
 * Applies tag changes from the server to its copy of an activator and throws for messages that are
 * not such a change. Its files are deleted only when the local data does not use them.
 */
#include "model/ActivatorServerData.h"

#include "model/CodableTextMessage.h"
#include "model/WorldLocalData.h"

void ActivatorServerData::deleteFiles(const TaggableData* keeping) {
  if (WorldLocalData::shared()->usesActivatorFiles(activatorId(), this)) return;
  ActivatorData::deleteFiles(keeping);
}

// Additions and removals of activators are their object's to apply.
void ActivatorServerData::applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) {
  if (applySetTagsCommand(*this, message)) return;
  // A message of another class has no command to name, so the error text shows '?'.
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  throw MessageApplicationError(QStringLiteral("Activator %1 does not apply '%2'")
                                    .arg(activatorId(), textMessage ? textMessage->command : QStringLiteral("?")));
}
