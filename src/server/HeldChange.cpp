/*
 * Records what a change message asked for and later compares it with the server world. A record
 * comes from a message, from its JSON form or from a bare object id, and each way refuses an id
 * that may not be a file name. toJson and fromJson are counterparts, so a key added to one is
 * needed in the other. isShownBy then picks its test by the command.
 */
#include "server/HeldChange.h"

#include "core/FileSystemManager.h"
#include "model/CodableTextMessage.h"
#include "model/MediaEntryData.h"
#include "model/TaggableData.h"

#include <QJsonArray>

namespace {

const QString objectPrefix = QStringLiteral("object:");
const QString objectIdKey = QStringLiteral("objectId");
const QString userIdKey = QStringLiteral("userId");
const QString commandKey = QStringLiteral("command");
const QString pathKey = QStringLiteral("path");
const QString paramsKey = QStringLiteral("params");
const QString tagsKey = QStringLiteral("tags");

// The object a message concerns: the first component of its path, or, for a new or removed object, its parameters.
std::optional<QString> objectIdOf(const QStringList& path, const QString& params) {
  // The path goes first: ["object:12", ...] gives "12" whatever the parameters say, and an empty
  // path with the parameters "object:12" gives the same.
  const QString& component = path.isEmpty() ? params : path.first();
  if (!component.startsWith(objectPrefix)) return std::nullopt;
  const QString objectId = component.mid(objectPrefix.size());
  return FileSystemManager::isSafeFileName(objectId) ? std::optional(objectId) : std::nullopt;
}

// Compares only the tags that were sent. Further tags on the item do not matter, and an empty set
// is shown by every item.
bool showsTags(const TaggableData& item, const QJsonObject& tags) {
  for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
    const auto own = item.tags().find(tag.key());
    // A tag the item lacks and one it holds without text both become absent, as does a sent null.
    // So {"a": null} matches an item that has no tag a.
    const auto shown = own != item.tags().end() ? own->second : std::nullopt;
    const auto sent = tag.value().isString() ? std::optional(tag.value().toString()) : std::nullopt;
    if (!optionalTextsEqual(shown, sent)) return false;
  }
  return true;
}

}  // namespace

std::optional<HeldChange> HeldChange::of(const CodableTextMessage& message, const QStringList& path,
                                         const QString& userId) {
  const auto objectId = objectIdOf(path, message.commandParams);
  if (!objectId) return std::nullopt;
  HeldChange change{*objectId, userId, message.command, path, message.commandParams, {}};
  // The other commands are judged by path and parameters alone, so their message body is not kept.
  // A body without readable JSON leaves the tags empty.
  if (message.command == QStringLiteral("setTags")) change.tags = message.messageJson().value_or(QJsonObject());
  return change;
}

std::optional<HeldChange> HeldChange::fromJson(const QJsonObject& record) {
  const QJsonValue path = record.value(pathKey);
  if (!path.isArray()) return std::nullopt;
  QStringList components;
  for (const QJsonValue component : path.toArray()) {
    if (!component.isString()) return std::nullopt;
    components.append(component.toString());
  }
  // toString would turn a missing command into an empty text, which isShownBy takes for a request
  // that is not known; such a record is refused instead.
  for (const QString& key : {userIdKey, commandKey, paramsKey}) {
    if (!record.value(key).isString()) return std::nullopt;
  }
  const QString params = record.value(paramsKey).toString();
  const auto objectId = objectIdOf(components, params);
  // The id is derived again from path and parameters, just as for a message, and must match the
  // stored one: "7" beside a path starting with "object:8" is refused.
  if (!objectId || record.value(objectIdKey).toString() != *objectId) return std::nullopt;
  return HeldChange{*objectId,
                    record.value(userIdKey).toString(),
                    record.value(commandKey).toString(),
                    components,
                    params,
                    record.value(tagsKey).toObject()};
}

std::optional<HeldChange> HeldChange::ofObject(const QString& objectId, const QString& userId) {
  // The empty command left here is what marks the request as not known in isShownBy.
  if (!FileSystemManager::isSafeFileName(objectId)) return std::nullopt;
  // The path names the object, so that the change is read back from the file's own form.
  return HeldChange{objectId, userId, {}, {objectPrefix + objectId}, {}, {}};
}

QJsonObject HeldChange::toJson() const {
  QJsonObject record{{objectIdKey, objectId},
                     {userIdKey, userId},
                     {commandKey, command},
                     {pathKey, QJsonArray::fromStringList(path)},
                     {paramsKey, params}};
  // Left out when empty; fromJson reads the missing key back as an empty object.
  if (!tags.isEmpty()) record.insert(tagsKey, tags);
  return record;
}

bool HeldChange::isShownBy(HierarchicalObject& serverWorld) const {
  if (command.isEmpty()) return true;
  // For "addNew" and "remove" the path leads to the parent and the parameters name the child; for
  // the other commands it leads to the changed item itself. The result may be null.
  const auto item = serverWorld.resolve(path);
  if (command == QStringLiteral("addNew")) return item && item->child(params);
  // A parent that is gone took the child with it, so the removal counts as shown.
  if (command == QStringLiteral("remove")) return !item || !item->child(params);
  if (command == QStringLiteral("setTags")) {
    // The cast gives null for a missing item as well as for one without tags, and both count as
    // not shown.
    const auto tagged = std::dynamic_pointer_cast<TaggableData>(item);
    return tagged && showsTags(*tagged, tags);
  }
  const auto entry = std::dynamic_pointer_cast<MediaEntryData>(item);
  if (command == QStringLiteral("setMediaData")) return entry && entry->fileId() == params;
  if (command == QStringLiteral("setTextData")) return entry && entry->textFileId() == params;
  // A command without a test above counts as not shown.
  return false;
}
