#pragma once

#include "core/ChangeJournal.h"
#include "core/HierarchicalObject.h"
#include "core/Mutex.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ObjectData;

// A store of objects keyed by their ids, parent of every object it holds. Its lock guards the dictionary
// alone: it is never held while a walk's body runs or while observers hear of a change, so bodies and
// observers may use the world freely. Its journal names the objects that changed (stored, replaced, removed, or
// changed themselves); an own change of the world that names none counts as a change of all of them.
class WorldData : public HierarchicalObject {
 public:
  using Objects = std::map<QString, std::shared_ptr<ObjectData>>;
  using ObjectBody = std::function<void(const std::shared_ptr<ObjectData>& object, bool& stop)>;
  using ObjectMaker = std::function<std::shared_ptr<ObjectData>()>;

  static inline const QString localObjectSuffix = QStringLiteral(".local.json");
  static inline const QString serverObjectSuffix = QStringLiteral(".server.json");

  static std::shared_ptr<WorldData> create(Objects objects = {});

  // Callers that need several operations under one lock (loading, emptying a world) take it themselves.
  Mutex& objectsMutex() const { return _objectsMutex; }

  virtual std::shared_ptr<ObjectData> findObject(const QString& objectId) const;
  // The stored objects, in id order, taken under one lock: a save looks at thousands of them.
  std::vector<std::shared_ptr<ObjectData>> snapshot() const;
  // Walks a snapshot of the ids, so the body may add or remove objects; objects added meanwhile are not
  // visited. The base ignores includeDeleted.
  virtual void forEachObject(bool includeDeleted, const ObjectBody& body) const;
  // Replaces a different instance of the same id, whose files the new one does not use are deleted.
  virtual void addObject(const std::shared_ptr<ObjectData>& object);
  // Deletes the object's files; false when the id is not stored.
  virtual bool removeObject(const QString& objectId);
  // The caller holds the lock and announces the change.
  void removeAllObjects();

  // Replace the stored objects by those of the "objects" directory whose names end with the kind's suffix;
  // the caller holds the lock. A file that cannot be read as the object its name promises is set aside; an entry
  // that cannot be an object file at all (no regular file, a name that is not UTF-8) is skipped with a log line.
  void loadLocalObjects(const ObjectMaker& makeObject) { loadObjects(makeObject, localObjectSuffix); }
  void loadServerObjects(const ObjectMaker& makeObject) { loadObjects(makeObject, serverObjectSuffix); }
  void loadObjects(const ObjectMaker& makeObject, const QString& suffix);

  const ChangeJournal& objectChanges() const { return _objectChanges; }

  std::optional<QString> childPathComponents(const HierarchicalObject& child) const override;
  std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const override;
  void markChanged(bool fromChild, bool isUserAction) override;

 protected:
  explicit WorldData(Objects objects = {}) : _objects(std::move(objects)) {}

  // Makes the world the parent of every stored object; factories call it once a shared pointer owns it.
  void adoptObjects();

  const QString _objectIdPrefix = QStringLiteral("object:");

  void noteChildChanged(const HierarchicalObject& child) override;

 private:
  // Announces the change of the world that storing or removing the object is.
  void announceChangeOf(const QString& objectId);

  Objects _objects;
  mutable Mutex _objectsMutex;
  ChangeJournal _objectChanges;
  bool _isAnnouncingObjectChange = false;
};
