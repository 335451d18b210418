/*
 * Takes the server's answer for one object from raw JSON to the stored copy. apply sorts out
 * missing records, refusals and revisions already held, and only then decodes. A decoded object
 * gets its revision, goes into the server world and is linked to the user's local copy, in that
 * order. A failure before the storing step leaves both worlds as they were. The returned status
 * tells the caller which way it went.
 */
#include "server/ObjectDataAnswer.h"

#include "core/DecodingError.h"
#include "core/FileSystemManager.h"
#include "model/MediaContainerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/ServerDataDecoding.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "server/Acknowledgement.h"
#include "server/ServerCommunicationManager.h"

ObjectDataAnswer::Result ObjectDataAnswer::apply(const QString& requestedId, const QJsonArray& items) {
  const auto record = Acknowledgement(items).record();
  // No readable record at all is reported as failed, while a refusal or undecodable data is
  // reported as damaged.
  if (!record) {
    Log::print(QStringLiteral("Object request: ") + Log::outside(requestedId) + QStringLiteral(" got error"));
    return {DataRequestStatus::failed, std::nullopt, std::nullopt};
  }
  const auto response = Acknowledgement::string(*record, Acknowledgement::responseKey);
  // Only a response that is present and not ok is a refusal; an answer without this key goes on to
  // be decoded.
  if (response && !Acknowledgement::isOk(response))
    return {DataRequestStatus::damaged, std::nullopt, Acknowledgement::string(*record, Acknowledgement::messageKey)};
  const qint64 revision = Acknowledgement::integer(*record, Acknowledgement::revisionKey).value_or(1);
  // Tested before decoding, to spare the work and leave the stored object untouched. Only an equal
  // revision stops here: with 7 held, an answer with 7 is nothing to do, while 8, and also 6, is
  // decoded and stored.
  if (holdsRevision(requestedId, revision)) return {DataRequestStatus::nothingToDo, requestedId, std::nullopt};

  const auto object = decodeObject(requestedId, *record);
  if (!object) return {DataRequestStatus::damaged, std::nullopt, std::nullopt};
  // Set before the object is stored, because holdsRevision compares this number when the next
  // answer arrives.
  object->setServerRevision(revision);
  store(object);
  Log::print(QStringLiteral("Object %1 received, activators %2, media entries %3")
                 .arg(object->objectId())
                 .arg(object->activatorIds().size())
                 .arg(object->mediaContainer() ? object->mediaContainer()->mediaEntryTable().size() : 0));
  return {DataRequestStatus::success, object->objectId(), std::nullopt};
}

// The decision rests on the server's wording, in any letter case. Without a message the answer is
// false.
bool ObjectDataAnswer::saysObjectDoesNotExist(const std::optional<QString>& message) {
  return message && message->contains(QStringLiteral("does not exist"), Qt::CaseInsensitive);
}

bool ObjectDataAnswer::holdsRevision(const QString& objectId, qint64 revision) {
  // The cast gives null for an object that is not held or is of another type, so both lead to a
  // fresh decode.
  const auto stored = std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
  return stored && stored->serverRevision() == revision;
}

std::shared_ptr<ObjectServerData> ObjectDataAnswer::decodeObject(const QString& requestedId,
                                                                 const QJsonObject& record) {
  // The object travels as a text inside the record and is parsed separately from the answer around
  // it.
  const auto data = Acknowledgement::string(record, Acknowledgement::dataKey);
  if (!data) return nullptr;
  auto object = ObjectServerData::create();
  try {
    object->decode(ServerDataDecoding::messageObject(*data), CodingContext::serverMessage());
  } catch (const DecodingError& error) {
    // Caught apart from other exceptions because it carries the kind, name and coding path that
    // make the log useful. No exception derived from std::exception leaves this method.
    logDecodingError(requestedId, error);
    return nullptr;
  } catch (const std::exception&) {
    Log::print(QStringLiteral("Error: Decoding of object ") + Log::outside(requestedId) +
               QStringLiteral(": Got exception!"));
    return nullptr;
  }
  // The id names the object's file, so one that may not become a file name is refused here.
  if (!FileSystemManager::isSafeFileName(object->objectId())) {
    Log::print(QStringLiteral("Error: Decoding of object ") + Log::outside(requestedId) +
               QStringLiteral(": unusable object id"));
    return nullptr;
  }
  return object;
}

void ObjectDataAnswer::logDecodingError(const QString& requestedId, const DecodingError& error) {
  const QString prefix =
      QStringLiteral("Error: Decoding of object ") + Log::outside(requestedId) + QStringLiteral(": ");
  const QString name = Log::outside(error.name());
  const QString context = Log::outside(error.description());
  switch (error.kind()) {
    case DecodingError::Kind::typeMismatch:
      // Both texts go in with a single arg call, so a "%2" inside the name is not taken for a
      // place marker.
      Log::print(prefix + QStringLiteral("Type '%1' mismatch: %2").arg(name, context));
      break;
    case DecodingError::Kind::valueNotFound:
      Log::print(prefix + QStringLiteral("Value '%1' not found: %2").arg(name, context));
      break;
    case DecodingError::Kind::keyNotFound:
      Log::print(prefix + QStringLiteral("key '%1' not found: %2").arg(name, context));
      break;
    case DecodingError::Kind::dataCorrupted:
      Log::print(prefix + QStringLiteral("Data corrupted!"));
      break;
  }
  // Printed for every kind, and for corrupted data it is the only detail in the log.
  Log::print(QStringLiteral("codingPath: [%1]").arg(Log::outside(error.codingPath().join(QStringLiteral(", ")))));
}

// The object enters the server world before the local copy is linked to it, so the new master is
// already the one held there.
void ObjectDataAnswer::store(const std::shared_ptr<ObjectServerData>& object) {
  WorldServerData::shared()->addObject(object);
  ServerCommunicationManager::shared()->setSomeObjectChanged(true);
  linkLocalCopy(object);
}

void ObjectDataAnswer::linkLocalCopy(const std::shared_ptr<ObjectServerData>& object) {
  const auto local =
      std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(object->objectId()));
  // Without a local copy of this object there is nothing to link.
  if (!local) return;
  local->setMaster(object);
  // The new master is set before this step, so the local copy already stands on the received
  // object when its synced values are dropped.
  local->performChanges(false, true, [&] { local->dropSyncedValues(ChangeScope::all, object); });
}
