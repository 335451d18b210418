/*
 * Reads and writes the server's copy of an object and applies accepted change messages to it.
 * Loading goes through create and then decode, which takes different extra fields from a file than
 * from a server message. Later messages enter at applyMessage, which tries a tag change first and
 * then passes activators on to applyAddNew or applyRemove; a command that fits none of these ends
 * in a MessageApplicationError.
 */
#include "model/ObjectServerData.h"

#include "core/DecodingError.h"
#include "model/ActivatorServerData.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerServerData.h"
#include "model/ServerDataDecoding.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"

#include <QJsonValue>

namespace {

const QString avatarImageIdKey = QStringLiteral("avatarImageId");
const QString activatorIdPrefix = QStringLiteral("activator:");

}  // namespace

std::shared_ptr<ObjectServerData> ObjectServerData::create(QString objectId) {
  auto object = std::shared_ptr<ObjectServerData>(new ObjectServerData(std::move(objectId)));
  object->linkChildren();
  return object;
}

// The container is handed over ready-made, since a virtual call in the base constructor would not
// reach this class's makeMediaContainer.
ObjectServerData::ObjectServerData(QString objectId)
    : ObjectData(MediaContainerServerData::create(), std::nullopt, std::move(objectId)) {}

std::shared_ptr<ActivatorData> ObjectServerData::makeActivator() const { return ActivatorServerData::create(); }

std::shared_ptr<MediaContainerData> ObjectServerData::makeMediaContainer() const {
  return MediaContainerServerData::create();
}

void ObjectServerData::decode(const QJsonObject& json, const CodingContext& context) {
  // Both extras are read into locals and stored only after the base class has decoded, so an
  // exception on the way leaves the old values in place. A server message resets the revision to 0
  // until setServerRevision is called; a file clears the avatar id.
  qint64 revision = 0;
  std::optional<QString> avatarFileId;
  if (context.isServerMessage) {
    if (const QJsonValue value = json.value(avatarImageIdKey); value.isString()) avatarFileId = value.toString();
  } else {
    revision = ServerDataDecoding::requiredInteger(json, ServerDataDecoding::serverRevisionKey);
  }
  ObjectData::decode(json, context);
  _serverRevision = revision;
  _avatarFileId = std::move(avatarFileId);
}

void ObjectServerData::encode(QJsonObject& json, const CodingContext& context) const {
  ObjectData::encode(json, context);
  if (!context.isServerMessage) json.insert(ServerDataDecoding::serverRevisionKey, _serverRevision);
}

void ObjectServerData::deleteFiles(const TaggableData* keeping) {
  // The scope is a named local so that it lives until the base class has finished deleting.
  const WorldLocalData::DepartureScope scope(*WorldLocalData::shared());
  ObjectData::deleteFiles(keeping);
}

// New media entries go to the container and new objects to the world: an object takes in only its own
// tags and its activators.
void ObjectServerData::applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) {
  if (applySetTagsCommand(*this, message)) return;
  // A message that is no text message gets the command "?", which matches neither branch, so
  // textMessage is not null where it is dereferenced below.
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  const QString command = textMessage ? textMessage->command : QStringLiteral("?");
  if (command == QStringLiteral("addNew"))
    applyAddNew(*textMessage);
  else if (command == QStringLiteral("remove"))
    applyRemove(textMessage->commandParams);
  else
    throw MessageApplicationError(QStringLiteral("Object %1 does not apply '%2'").arg(objectId(), command));
}

// The activator is stored under the id its data carry; a replaced one leaves its files to the new one,
// which goes by the same id.
void ObjectServerData::applyAddNew(const CodableTextMessage& message) {
  const QString& commandParams = message.commandParams;
  Log::print(QStringLiteral("Received command 'Add New' for ID ") + Log::outside(commandParams));
  if (!commandParams.startsWith(activatorIdPrefix))
    throw MessageApplicationError(QStringLiteral("Object %1 adds no '%2'").arg(objectId(), commandParams));
  const auto activator = ActivatorServerData::create();
  try {
    // Decoding fills a fresh activator, so unreadable data throw before this object is touched.
    activator->decode(ServerDataDecoding::messageObject(message), CodingContext::serverMessage());
  } catch (const DecodingError& error) {
    throw ServerChangeReceiverProtocol::parsingError(QStringLiteral("Add New"), error);
  }
  if (const auto replaced = findActivator(activator->activatorId())) replaced->setParent(nullptr);
  setActivator(activator->activatorId(), activator);
  markChanged(false, true);
}

// An activator already gone leaves nothing to do, which is no failure: the sender would resend its removal at
// every publish.
void ObjectServerData::applyRemove(const QString& commandParams) {
  if (!commandParams.startsWith(activatorIdPrefix))
    throw MessageApplicationError(QStringLiteral("Object %1 removes no '%2'").arg(objectId(), commandParams));
  // For "activator:a7" the prefix takes 10 characters, which leaves the id "a7".
  const QString activatorId = commandParams.mid(activatorIdPrefix.size());
  if (!findActivator(activatorId)) {
    Log::print(QStringLiteral("Object %1 holds no activator %2 any more: nothing to remove")
                   .arg(objectId(), Log::outside(activatorId)));
    return;
  }
  removeActivator(activatorId);
}
