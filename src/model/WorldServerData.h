#pragma once

#include "core/FileStore.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/UserGroupServerData.h"
#include "model/WorldData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

// The server's world: its objects, the known user groups and the server's global tags. The groups and
// the global tags are changed on the main thread only, so they need no lock.
class WorldServerData : public WorldData, public ServerChangeReceiverProtocol {
 public:
  // The known user groups by id; a change of a group bubbles up to here and stops.
  class Groups : public HierarchicalObject {
   public:
    static std::shared_ptr<Groups> create(std::map<QString, std::shared_ptr<UserGroupServerData>> data = {});

    std::shared_ptr<UserGroupServerData> operator[](const QString& groupId) const;
    // Stores the group under its id and makes this object its parent; a group fetched again keeps the
    // user's subscription to the one it replaces.
    void insert(const std::shared_ptr<UserGroupServerData>& group);
    void removeAll();
    void forEach(const std::function<void(const std::shared_ptr<UserGroupServerData>&)>& body) const;
    const std::map<QString, std::shared_ptr<UserGroupServerData>>& data() const { return _data; }
    // A change of the groups is a change of the group cache.
    void markChanged(bool fromChild, bool isUserAction) override;

   private:
    Groups() = default;
    std::map<QString, std::shared_ptr<UserGroupServerData>> _data;
  };

  // The automatic save's key of the group cache.
  static inline const QString groupCacheAutoSaveKey = QStringLiteral("group cache");

  static std::shared_ptr<WorldServerData> shared();

  const std::map<QString, QString>& globalTags() const { return _globalTags; }
  void setGlobalTags(std::map<QString, QString> tags) { _globalTags = std::move(tags); }
  std::shared_ptr<Groups> groups() const { return _groups; }
  void setGroups(std::shared_ptr<Groups> groups);

  // Start-up: the server object files, then the group cache.
  void load();
  // The group cache, then every server object that is out of sync with its file.
  void save();
  // The group cache, written whole; handed to the background writer, a failed write is saved again.
  void saveGroupCache(FileStore::Writing writing = FileStore::Writing::now);
  // Every server object that is out of sync with its file; false when one of them could not be written.
  bool saveObjects();
  // Hands every server object that is out of sync with its file to the background writer.
  void saveObjectsInBackground();

  // Removes the objects of the ids, with their files; ids the world does not hold are skipped. Their departing
  // entries and activators share one index of the user's objects.
  void removeObjects(const QStringList& objectIds);

  // Takes in a new object the server accepted, or drops a removed one; anything else addressed to the world
  // itself is refused.
  void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) override;

  std::optional<QString> childPathComponents(const HierarchicalObject& child) const override;
  std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const override;

 private:
  WorldServerData() : _groups(Groups::create()) {}

  void removeAcceptedObject(const QString& pathComponent);

  std::map<QString, QString> _globalTags;
  std::shared_ptr<Groups> _groups;
  const QString _groupIdPrefix = QStringLiteral("group:");
};
