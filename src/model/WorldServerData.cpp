/*
 * Keeps the server's objects and user groups in memory, moves them to and from disk, and applies
 * the server's messages about new and removed objects. Each group has the Groups object as its
 * parent, so a change in one ends as a change noted under the group cache key, which the automatic
 * save goes by. A message is checked before the world is touched, so a refused one leaves it as it
 * was.
 */
#include "model/WorldServerData.h"

#include "core/AutoSave.h"
#include "core/DecodingError.h"
#include "core/DecodingReport.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/CodableTextMessage.h"
#include "model/ObjectServerData.h"
#include "model/ServerDataDecoding.h"
#include "model/ServerLinkDelegate.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/SharedInstance.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString addNewCommand = QStringLiteral("addNew");
const QString removeCommand = QStringLiteral("remove");

using GroupMap = std::map<QString, std::shared_ptr<UserGroupServerData>>;

// The groups that can be read. The cache holds the user's subscriptions, so when anything in it cannot be
// read, its original is copied aside before the next save writes only the readable part.
GroupMap readGroupCache(const QString& path, const QByteArray& data) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
  // Also catches valid JSON of another kind: [] parses without error and is set aside as not a
  // group list, while cut-off text is set aside with the parser's message.
  if (!document.isObject()) {
    FileStore::setAsideDamaged(path, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                  : QStringLiteral("not a group list"));
    return {};
  }
  GroupMap groups;
  DecodingReport report;
  const QJsonObject entries = document.object();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    auto group = UserGroupServerData::initWithGroupId(entry.key());
    // A report per group ties what decoding left out to the group's id. Such a group is still
    // kept; one whose decoding throws is dropped alone, and the loop goes on with the next.
    DecodingReport groupReport;
    try {
      if (!entry.value().isObject())
        throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {});
      group->decode(entry.value().toObject(), CodingContext::file(&groupReport));
      groups[entry.key()] = std::move(group);
      if (!groupReport.isEmpty()) report.noteLeftOut({entry.key()}, groupReport.summary());
    } catch (const DecodingError& error) {
      report.noteLeftOut({entry.key()}, QStringLiteral("group left out, ") + error.description());
    }
  }
  if (!report.isEmpty()) FileStore::keepDamagedCopy(path, data, report.summary());
  return groups;
}

}  // namespace

std::shared_ptr<WorldServerData::Groups> WorldServerData::Groups::create(GroupMap data) {
  auto groups = std::shared_ptr<Groups>(new Groups());
  groups->_data = std::move(data);
  // Parents are set only here because each group is given the shared pointer to its parent, which
  // does not exist yet inside the constructor.
  for (const auto& entry : groups->_data) entry.second->setParent(groups);
  return groups;
}

// Unlike the map's own operator, an unknown id gives null and adds no entry.
std::shared_ptr<UserGroupServerData> WorldServerData::Groups::operator[](const QString& groupId) const {
  const auto found = _data.find(groupId);
  return found != _data.end() ? found->second : nullptr;
}

void WorldServerData::Groups::insert(const std::shared_ptr<UserGroupServerData>& group) {
  // Must come before the map entry is overwritten, or the lookup would find the new group itself.
  // Inserting the held group again has nothing to carry over.
  if (const auto held = (*this)[group->groupId()]; held && held != group) group->keepSubscriptionOf(*held);
  _data[group->groupId()] = group;
  group->setParent(sharedHierarchical());
  AutoSave::noteChange(groupCacheAutoSaveKey);
}

void WorldServerData::Groups::removeAll() {
  _data.clear();
  AutoSave::noteChange(groupCacheAutoSaveKey);
}

void WorldServerData::Groups::markChanged(bool fromChild, bool isUserAction) {
  HierarchicalObject::markChanged(fromChild, isUserAction);
  AutoSave::noteChange(groupCacheAutoSaveKey);
}

void WorldServerData::Groups::forEach(
    const std::function<void(const std::shared_ptr<UserGroupServerData>&)>& body) const {
  // Runs over the live map, in the order of the ids, so the body must not call removeAll.
  for (const auto& entry : _data) body(entry.second);
}

std::shared_ptr<WorldServerData> WorldServerData::shared() {
  return SharedInstance<WorldServerData>::get([] { return std::shared_ptr<WorldServerData>(new WorldServerData()); });
}

namespace {

// Absent both when no delegate is registered and when the delegate has no location to give;
// loading and saving then skip the group cache.
std::optional<QString> registeredGroupsFileUrl() {
  const auto serverLink = RegisteredDelegate<ServerLinkDelegate>::get();
  return serverLink ? serverLink->serverGroupsFileUrl() : std::nullopt;
}

}  // namespace

void WorldServerData::setGroups(std::shared_ptr<Groups> groups) {
  _groups = std::move(groups);
  AutoSave::noteChange(groupCacheAutoSaveKey);
}

// The groups read are what the cache holds: nothing to save.
void WorldServerData::load() {
  objectsMutex().sync([this] { loadServerObjects([] { return ObjectServerData::create(); }); });
  const auto path = registeredGroupsFileUrl();
  if (!path) return;
  const auto data = FileStore::read(*path);
  if (!data) return;
  // Assigned directly, as setGroups would note a change. After the early returns above, the groups
  // held before stay in place.
  _groups = Groups::create(readGroupCache(*path, *data));
}

void WorldServerData::save() {
  saveGroupCache();
  saveObjects();
}

void WorldServerData::saveGroupCache(FileStore::Writing writing) {
  const auto path = registeredGroupsFileUrl();
  if (!path) return;
  QJsonObject cache;
  for (const auto& [groupId, group] : _groups->data()) {
    QJsonObject json;
    group->encode(json, CodingContext::file());
    cache.insert(groupId, json);
  }
  // With no groups this writes {}, which readGroupCache takes as a valid empty list rather than as
  // damage.
  FileStore::write(*path, QJsonDocument(cache).toJson(QJsonDocument::Compact), writing,
                   [] { AutoSave::noteChange(groupCacheAutoSaveKey); });
}

bool WorldServerData::saveObjects() {
  bool allWritten = true;
  forEachObject(true, [&allWritten](const std::shared_ptr<ObjectData>& object, bool&) {
    // Called before the result is looked at and whatever came before, so one failed object does
    // not keep the later ones from being saved.
    object->saveToFile();
    allWritten = allWritten && object->isSyncWithFile();
  });
  return allWritten;
}

void WorldServerData::saveObjectsInBackground() {
  for (const auto& object : snapshot()) object->saveToFileInBackground({}, FileStore::Origin::download);
}

void WorldServerData::removeObjects(const QStringList& objectIds) {
  // Has to live until the loop ends, so that all the removals fall within the one scope.
  const WorldLocalData::DepartureScope scope(*WorldLocalData::shared());
  for (const QString& objectId : objectIds) removeObject(objectId);
}

void WorldServerData::applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) {
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  if (textMessage && textMessage->command == removeCommand) return removeAcceptedObject(textMessage->commandParams);
  if (!textMessage || textMessage->command != addNewCommand)
    throw MessageApplicationError(QStringLiteral("The server world takes only new and removed objects"));
  Log::print(QStringLiteral("Received command 'Add New' for ID ") + Log::outside(textMessage->commandParams));
  const auto object = ObjectServerData::create();
  try {
    object->decode(ServerDataDecoding::messageObject(*textMessage), CodingContext::serverMessage());
  } catch (const DecodingError& error) {
    throw parsingError(QStringLiteral("Add New"), error);
  }
  // The id comes out of the message, so it is tested as a file name before addObject takes the
  // object in.
  if (!FileSystemManager::isSafeFileName(object->objectId()))
    throw MessageApplicationError(QStringLiteral("New object without a usable id"));
  addObject(object);
}

// An object already gone has nothing left to remove, so the removal still counts as applied.
void WorldServerData::removeAcceptedObject(const QString& pathComponent) {
  if (!pathComponent.startsWith(_objectIdPrefix))
    throw MessageApplicationError(QStringLiteral("The server world removes only objects"));
  const QString objectId = pathComponent.mid(_objectIdPrefix.size());
  Log::print(QStringLiteral("Received command 'Remove' for ID ") + Log::outside(objectId));
  removeObject(objectId);
}

std::optional<QString> WorldServerData::childPathComponents(const HierarchicalObject& child) const {
  // Groups are found by comparing pointers, since the child is known only by its base type. The
  // result is the form that child takes apart again.
  for (const auto& [groupId, group] : _groups->data()) {
    if (group.get() == &child) return _groupIdPrefix + groupId;
  }
  return WorldData::childPathComponents(child);
}

std::shared_ptr<HierarchicalObject> WorldServerData::child(const QString& pathComponent) const {
  // For group:42 the prefix is cut off and 42 looked up; an unknown group gives null without
  // asking the base class.
  if (pathComponent.startsWith(_groupIdPrefix)) return (*_groups)[pathComponent.mid(_groupIdPrefix.size())];
  return WorldData::child(pathComponent);
}
