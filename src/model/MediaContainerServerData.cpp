/*
 * Applies incoming messages about added and removed entries to the media of a server object.
 * applyMessage picks the command: an addition is decoded into a fresh entry and put into the
 * table, a removal takes the entry out through the base class. Before files are deleted, the ids
 * that the user's own objects still use are added to those spared, and the base class does the
 * rest.
 */
#include "model/MediaContainerServerData.h"

#include "core/DecodingError.h"
#include "model/CodableTextMessage.h"
#include "model/MediaEntryServerData.h"
#include "model/ServerDataDecoding.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"

void MediaContainerServerData::decode(const QJsonObject& json, const CodingContext& context) {
  decodeEntries(json, context, [] { return MediaEntryServerData::create(); });
}

// One walk of the user's objects answers for every file.
void MediaContainerServerData::removeFiles(const std::vector<ReplacedFile>& files, const QSet<QString>& spared) const {
  const auto world = WorldLocalData::shared();
  const WorldLocalData::DepartureScope scope(*world);
  QSet<QString> used = spared;
  for (const auto& file : files) {
    if (world->usesFile(file.fileId)) used.insert(file.fileId);
  }
  MediaContainerData::removeFiles(files, used);
}

void MediaContainerServerData::applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) {
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  // A message of another class gets the command "?", which fits no branch and so ends in the error
  // below.
  const QString command = textMessage ? textMessage->command : QStringLiteral("?");
  if (command == QStringLiteral("addNew"))
    applyAddNew(*textMessage);
  else if (command == QStringLiteral("remove"))
    applyRemove(textMessage->commandParams);
  else
    throw MessageApplicationError(QStringLiteral("Media container does not apply '%1'").arg(command));
}

void MediaContainerServerData::applyAddNew(const CodableTextMessage& message) {
  Log::print(QStringLiteral("Received command 'Add New' for ID ") + Log::outside(message.commandParams));
  const auto entry = MediaEntryServerData::create();
  try {
    // Decoding comes before the table is touched, so a message that cannot be read leaves the
    // container as it was.
    entry->decode(ServerDataDecoding::messageObject(message), CodingContext::serverMessage());
  } catch (const DecodingError& error) {
    throw ServerChangeReceiverProtocol::parsingError(QStringLiteral("Add New"), error);
  }
  addMediaEntry(entry);
}

// An entry already gone leaves nothing to do, which is no failure: the sender would resend its removal at every
// publish.
void MediaContainerServerData::applyRemove(const QString& mediaId) {
  if (!removeMediaEntry(mediaId))
    Log::print(
        QStringLiteral("Media container holds no entry %1 any more: nothing to remove").arg(Log::outside(mediaId)));
}
