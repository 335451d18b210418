/*
 * Keeps a map of objects by id in step with their files, their parent links and a journal of
 * changes. A lookup holds the lock for one map access and hands out a shared pointer, so the
 * caller's object outlives its removal from the map. Storing and removing alter the map under the
 * lock and announce the change after releasing it. Loading turns file names into ids and has a
 * freshly made object read itself from each file.
 */
#include "model/WorldData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/ObjectData.h"
#include "model/ObjectLookupRecord.h"
#include "platform/app/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <filesystem>
#include <string_view>
#include <utility>

namespace {

std::optional<QString> decodedName(const std::string& rawName) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder's call returns a lazy proxy: decoding runs as it becomes a QString, so hasError
  // says something only after this line.
  const QString name = decoder(QByteArray::fromStdString(rawName));
  if (decoder.hasError()) return std::nullopt;
  return name;
}

// The regular files of the directory whose names end with the suffix, in name order. Listed by raw bytes, as
// QDir leaves out a name that is not UTF-8 without a word. A missing directory holds nothing yet; an entry whose
// name promises an object file but that cannot be one, and a directory that cannot be listed, are logged.
QStringList objectFileNames(const QString& directoryPath, const QString& suffix) {
  namespace fs = std::filesystem;
  const std::string rawSuffix = suffix.toStdString();
  QStringList names;
  std::error_code error;
  fs::directory_iterator entry(QFile::encodeName(directoryPath).toStdString(), error);
  if (error == std::errc::no_such_file_or_directory) return names;
  // A failed increment sets the error and ends the loop, so the names gathered until then are
  // still returned.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string rawName = entry->path().filename().native();
    if (!std::string_view(rawName).ends_with(rawSuffix)) continue;
    const auto name = decodedName(rawName);
    if (!name) {
      // Percent-encoding keeps the undecodable bytes visible in the log: a byte 0xFF shows as %FF.
      const QString shown = QString::fromLatin1(QByteArray::fromStdString(rawName).toPercentEncoding());
      Log::print(QStringLiteral("Skipped object file %1: its name is not UTF-8").arg(Log::outside(shown)));
      continue;
    }
    // An error code of its own, so that one entry whose type cannot be read is skipped without
    // ending the listing.
    std::error_code typeError;
    if (!entry->is_regular_file(typeError)) {
      Log::print(QStringLiteral("Skipped object file %1: not a regular file").arg(Log::outside(*name)));
      continue;
    }
    names.append(*name);
  }
  if (error)
    Log::print(QStringLiteral("Cannot list the objects folder: %1").arg(QString::fromStdString(error.message())));
  // A directory iterator gives no particular order; sorting makes the load order repeatable.
  names.sort();
  return names;
}

}  // namespace

std::shared_ptr<WorldData> WorldData::create(Objects objects) {
  // Not make_shared, which cannot reach the protected constructor.
  auto world = std::shared_ptr<WorldData>(new WorldData(std::move(objects)));
  world->adoptObjects();
  return world;
}

void WorldData::adoptObjects() {
  const auto self = sharedHierarchical();
  for (const auto& [objectId, object] : _objects) object->setParent(self);
}

std::shared_ptr<ObjectData> WorldData::findObject(const QString& objectId) const {
  // Noted before the search, so a miss is recorded too.
  ObjectLookupRecord::note(objectId);
  return _objectsMutex.sync([&]() -> std::shared_ptr<ObjectData> {
    const auto entry = _objects.find(objectId);
    return entry != _objects.end() ? entry->second : nullptr;
  });
}

std::vector<std::shared_ptr<ObjectData>> WorldData::snapshot() const {
  return _objectsMutex.sync([this] {
    std::vector<std::shared_ptr<ObjectData>> objects;
    objects.reserve(_objects.size());
    for (const auto& [objectId, object] : _objects) objects.push_back(object);
    return objects;
  });
}

void WorldData::forEachObject(bool /*includeDeleted*/, const ObjectBody& body) const {
  // The map holds its ids in order already: copied as they come, not sorted again.
  const auto ids = _objectsMutex.sync([this] {
    std::vector<QString> keys;
    keys.reserve(_objects.size());
    for (const auto& [objectId, object] : _objects) keys.push_back(objectId);
    return keys;
  });
  for (const auto& objectId : ids) {
    // Looked up afresh for each id: an object replaced during the walk is visited as its new
    // instance, and one removed is passed over.
    const auto object = findObject(objectId);
    if (!object) continue;
    bool stop = false;
    body(object, stop);
    if (stop) return;
  }
}

void WorldData::addObject(const std::shared_ptr<ObjectData>& object) {
  if (findObject(object->objectId()) == object) return;
  _objectsMutex.sync([&] {
    const auto stored = _objects.find(object->objectId());
    // Compared again because the lock was free since the first check. This must precede the
    // assignment below, which drops the map's hold on the old instance.
    if (stored != _objects.end() && stored->second != object) stored->second->deleteFiles(object.get());
    object->setParent(sharedHierarchical());
    _objects[object->objectId()] = object;
  });
  announceChangeOf(object->objectId());
}

bool WorldData::removeObject(const QString& objectId) {
  if (!findObject(objectId)) return false;
  _objectsMutex.sync([&] {
    const auto stored = _objects.find(objectId);
    if (stored == _objects.end()) return;
    // Before the erase, which ends the iterator and may release the last reference to the object.
    stored->second->deleteFiles(nullptr);
    _objects.erase(stored);
  });
  announceChangeOf(objectId);
  return true;
}

void WorldData::announceChangeOf(const QString& objectId) {
  _objectChanges.note(objectId);
  // While the flag is up, markChanged does not journal a change of all objects, as the id is
  // already noted. Restoring the previous value instead of false keeps the flag up for an outer
  // announcement when an observer stores another object in the midst of it.
  const bool outer = std::exchange(_isAnnouncingObjectChange, true);
  markChanged(false, true);
  _isAnnouncingObjectChange = outer;
}

void WorldData::markChanged(bool fromChild, bool isUserAction) {
  if (!fromChild && !_isAnnouncingObjectChange) _objectChanges.noteAll();
  HierarchicalObject::markChanged(fromChild, isUserAction);
}

void WorldData::noteChildChanged(const HierarchicalObject& child) {
  // A child that is not an ObjectData leaves no trace in the journal.
  if (const auto* object = dynamic_cast<const ObjectData*>(&child)) _objectChanges.note(object->objectId());
}

void WorldData::removeAllObjects() {
  for (const auto& [objectId, object] : _objects) object->deleteFiles(nullptr);
  _objects.clear();
  _objectChanges.noteAll();
}

// Only the name's promise is checked here: the object's own reader sets aside what it cannot use.
void WorldData::loadObjects(const ObjectMaker& makeObject, const QString& suffix) {
  _objects.clear();
  _objectChanges.noteAll();
  const QDir directory(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects));
  const auto self = sharedHierarchical();
  for (const QString& fileName : objectFileNames(directory.path(), suffix)) {
    // With the suffix ".local.json", "a7.local.json" gives the id "a7".
    const QString objectId = fileName.chopped(suffix.size());
    if (!FileSystemManager::isSafeFileName(objectId)) {
      FileStore::setAsideDamaged(directory.filePath(fileName), QStringLiteral("no usable object id in its name"));
      continue;
    }
    auto object = makeObject();
    // The object enters the map only after a successful read. On failure the file may be gone
    // already, hence the existence check before setting it aside.
    if (!object->loadFromFile(objectId)) {
      if (QFileInfo::exists(directory.filePath(fileName)))
        FileStore::setAsideDamaged(directory.filePath(fileName), QStringLiteral("cannot be read"));
      continue;
    }
    object->setParent(self);
    _objects[objectId] = std::move(object);
  }
}

std::optional<QString> WorldData::childPathComponents(const HierarchicalObject& child) const {
  return _objectsMutex.sync([&]() -> std::optional<QString> {
    for (const auto& [objectId, object] : _objects) {
      // Matched by address, not by id: another instance with the same id gets no path.
      if (object.get() == &child) return _objectIdPrefix + object->objectId();
    }
    return std::nullopt;
  });
}

std::shared_ptr<HierarchicalObject> WorldData::child(const QString& pathComponent) const {
  if (!pathComponent.startsWith(_objectIdPrefix)) return nullptr;
  // The reverse of childPathComponents: "object:a7" loses its seven-character prefix and "a7" is
  // looked up.
  return findObject(pathComponent.mid(_objectIdPrefix.size()));
}
