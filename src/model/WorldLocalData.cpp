#include "model/WorldLocalData.h"

#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <utility>

namespace {

bool isValid(ChangeScope scope) {
  return scope == ChangeScope::own || scope == ChangeScope::children || scope == ChangeScope::all;
}

std::shared_ptr<ObjectData> serverCopy(const ObjectLocalData& object) {
  return std::dynamic_pointer_cast<ObjectData>(object.master());
}

// Published objects come first; then the oldest, an object without creation time counting as made now.
bool mergeTargetOrder(const std::shared_ptr<ObjectLocalData>& first, const std::shared_ptr<ObjectLocalData>& second) {
  const bool firstPublished = serverCopy(*first) != nullptr;
  if (firstPublished != (serverCopy(*second) != nullptr)) return firstPublished;
  const auto now = QDateTime::currentDateTimeUtc();
  return first->creationTime().value_or(now) < second->creationTime().value_or(now);
}

QString refusalLogText(WorldLocalData::MergeRefusal::Reason reason) {
  using Reason = WorldLocalData::MergeRefusal::Reason;
  switch (reason) {
    case Reason::editingDisabled: return QStringLiteral("editing is switched off");
    case Reason::rightMissing: return QStringLiteral("no right to remove or extend");
    case Reason::tooFew: return QStringLiteral("fewer than two objects left");
    case Reason::severalMustStay: return QStringLiteral("more than one object may only be extended");
    case Reason::filesMissing: return QStringLiteral("a file to copy is not on this device yet");
    case Reason::conflict: return QStringLiteral("an id is taken in the target");
    case Reason::filesNotCopied: return QStringLiteral("files could not be copied");
  }
  return {};
}

// The ids in a fixed order, so that a merge does not depend on how a set happens to be hashed.
QStringList sortedIds(const QSet<QString>& objectIds) {
  QStringList ids(objectIds.begin(), objectIds.end());
  ids.sort();
  return ids;
}

}  // namespace

std::shared_ptr<WorldLocalData> WorldLocalData::shared() {
  return SharedInstance<WorldLocalData>::get([] { return std::shared_ptr<WorldLocalData>(new WorldLocalData()); });
}

void WorldLocalData::forEachObject(bool includeDeleted, const ObjectBody& body) const {
  if (includeDeleted) {
    WorldData::forEachObject(true, body);
    return;
  }
  WorldData::forEachObject(false, [&body](const std::shared_ptr<ObjectData>& object, bool& stop) {
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
    if (local && !local->isToBeDeleted()) body(object, stop);
  });
}

std::shared_ptr<ObjectLocalData> WorldLocalData::findLocalObject(const QString& objectId) const {
  return std::dynamic_pointer_cast<ObjectLocalData>(findObject(objectId));
}

std::shared_ptr<ObjectLocalData> WorldLocalData::findOrCreateLocalObject(const QString& objectId) {
  if (auto local = findLocalObject(objectId)) return local;
  const auto serverObject =
      std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
  if (!serverObject) return nullptr;
  auto copy = ObjectLocalData::createLocalCopy(serverObject);
  addObject(copy);
  return copy;
}

std::shared_ptr<ObjectLocalData> WorldLocalData::findOrCreateShownObject(const QString& objectId) {
  const auto local = findOrCreateLocalObject(objectId);
  if (!local || !local->holdsAnotherUsersWork()) return local;
  const auto serverObject =
      std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
  if (!serverObject) return nullptr;
  auto& view = _publishedViews[objectId];
  if (auto held = view.lock(); held && held->master() == serverObject) return held;
  auto made = ObjectLocalData::createPublishedView(serverObject);
  view = made;
  return made;
}

WorldLocalData::DepartureScope::DepartureScope(const WorldLocalData& world) : _world(world) {
  ++_world._departureScopes;
}

WorldLocalData::DepartureScope::~DepartureScope() {
  if (--_world._departureScopes > 0) return;
  _world._departureIndex.reset();
  _world.takeOutLeavingEntries();
}

void WorldLocalData::takeOutLeavingEntries() const {
  std::map<std::shared_ptr<MediaContainerData>, std::vector<std::shared_ptr<MediaEntryLocalData>>> byContainer;
  for (const auto& entry : std::exchange(_leavingEntries, {})) {
    if (const auto container = std::dynamic_pointer_cast<MediaContainerData>(entry->parent()))
      byContainer[container].push_back(entry);
  }
  for (const auto& [container, entries] : byContainer) {
    container->performChanges(false, true, [&container, &entries] {
      for (const auto& entry : entries) container->MediaContainerData::removeMediaEntry(entry->mediaId());
    });
  }
}

LocalWorldIndex& WorldLocalData::departureIndex() const {
  if (!_departureIndex) _departureIndex.emplace(snapshot());
  return *_departureIndex;
}

bool WorldLocalData::usesFile(const QString& fileId) const {
  const DepartureScope scope(*this);
  return departureIndex().usesFile(fileId);
}

// An entry that holds none of the user's unpublished values goes with it; one the user edited and has not published
// keeps what it showed, to be published or reverted. The entries that took the departing entry's values now name its
// files by their own ids, so the index learns them for the questions still to come.
void WorldLocalData::keepShownValuesOf(const MediaEntryServerData& departing) {
  const DepartureScope scope(*this);
  auto& index = departureIndex();
  for (const auto& local : index.readersOf(departing)) {
    if (local->master().get() != &departing) continue;
    if (!local->hasChangesToCommit(ChangeScope::all, false)) {
      _leavingEntries.push_back(local);
      continue;
    }
    local->keepShownValues(departing);
    index.noteOwnFiles(*local);
  }
}

bool WorldLocalData::usesActivatorFiles(const QString& activatorId, const HierarchicalObject* departingMaster) const {
  const DepartureScope scope(*this);
  const auto& activators = departureIndex().activators(activatorId);
  return std::any_of(activators.begin(), activators.end(), [departingMaster](const auto& activator) {
    return activator->ownCreationTime() || activator->master().get() != departingMaster;
  });
}

// The objects the user may fold into another (never published, or removable), the objects that may only be extended,
// which must survive and so become the target, and those the user may do neither with.
WorldLocalData::MergeLists WorldLocalData::mergeLists(const QSet<QString>& objectIds) const {
  MergeLists lists;
  for (const auto& objectId : sortedIds(objectIds)) {
    const auto object = findLocalObject(objectId);
    if (!object || object->isToBeDeleted()) continue;
    if (!serverCopy(*object)) {
      lists.removable.push_back(object);
      continue;
    }
    const auto rights = object->currentUserRights();
    if (rights->canRemove()) {
      lists.removable.push_back(object);
    } else if (rights->canExtend()) {
      lists.extendOnly.push_back(object);
    } else {
      lists.withoutRights.push_back(object);
    }
  }
  return lists;
}

std::optional<WorldLocalData::MergeRefusal> WorldLocalData::refusalOf(const MergeLists& lists) {
  using Reason = MergeRefusal::Reason;
  if (!UserSettingsDelegate::registered()->isEditingEnabled()) return MergeRefusal{Reason::editingDisabled, {}, {}};
  if (lists.extendOnly.size() > 1) return MergeRefusal{Reason::severalMustStay, lists.extendOnly, {}};
  if (lists.removable.size() + lists.extendOnly.size() > 1) return std::nullopt;
  if (!lists.withoutRights.empty()) return MergeRefusal{Reason::rightMissing, lists.withoutRights, {}};
  return MergeRefusal{Reason::tooFew, {}, {}};
}

bool WorldLocalData::canMergeObjects(const QSet<QString>& objectIds) const {
  return !refusalOf(mergeLists(objectIds));
}

// Only objects the user may remove are folded away: an extend-only object survives as the target, and objects
// without either right, or already marked for deletion, take no part.
std::optional<WorldLocalData::MergeRefusal> WorldLocalData::mergeObjects(const QSet<QString>& objectIds, bool& merged) {
  const auto lists = mergeLists(objectIds);
  auto refusal = refusalOf(lists);
  if (!refusal) refusal = mergeAllowed(lists, merged);
  if (refusal) {
    QStringList ids;
    for (const auto& object : refusal->objects) ids.append(object->objectId());
    Log::print(QStringLiteral("Objects not merged, %1: %2").arg(refusalLogText(refusal->reason), ids.join(u' ')));
  }
  return refusal;
}

std::optional<WorldLocalData::MergeRefusal> WorldLocalData::mergeAllowed(const MergeLists& lists, bool& merged) {
  const auto roles = mergeRoles(lists);
  const auto target = roles.front();
  const std::vector<std::shared_ptr<ObjectLocalData>> sources(roles.begin() + 1, roles.end());
  // One source merged without the others would leave the author a half merge to sort out.
  if (auto refusal = refusalOfSources(target, sources)) return refusal;
  std::vector<std::shared_ptr<ObjectLocalData>> notCopied;
  target->performChanges(true, true, [&] { notCopied = foldIntoTarget(target, sources); });
  merged = true;
  if (!notCopied.empty()) return MergeRefusal{MergeRefusal::Reason::filesNotCopied, notCopied, {}};
  if (!lists.withoutRights.empty()) return MergeRefusal{MergeRefusal::Reason::rightMissing, lists.withoutRights, {}};
  return std::nullopt;
}

std::optional<WorldLocalData::MergeRefusal> WorldLocalData::refusalOfSources(
    const std::shared_ptr<ObjectLocalData>& target, const std::vector<std::shared_ptr<ObjectLocalData>>& sources) {
  std::vector<std::shared_ptr<ObjectLocalData>> lacking;
  std::copy_if(sources.begin(), sources.end(), std::back_inserter(lacking),
               [](const auto& source) { return source->lacksFilesToCopy(); });
  if (!lacking.empty()) return MergeRefusal{MergeRefusal::Reason::filesMissing, lacking, {}};
  for (const auto& source : sources) {
    if (auto conflict = target->mergeConflict(*source))
      return MergeRefusal{MergeRefusal::Reason::conflict, {target, source}, std::move(conflict)};
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<ObjectLocalData>> WorldLocalData::mergeSources(const QSet<QString>& objectIds) const {
  auto roles = mergeRoles(objectIds);
  if (!roles.empty()) roles.erase(roles.begin());
  return roles;
}

std::vector<std::shared_ptr<ObjectLocalData>> WorldLocalData::mergeRoles(const QSet<QString>& objectIds) const {
  auto lists = mergeLists(objectIds);
  if (refusalOf(lists)) return {};
  return mergeRoles(std::move(lists));
}

std::vector<std::shared_ptr<ObjectLocalData>> WorldLocalData::mergeRoles(MergeLists lists) {
  std::stable_sort(lists.removable.begin(), lists.removable.end(), mergeTargetOrder);
  if (lists.extendOnly.empty()) return lists.removable;
  std::vector<std::shared_ptr<ObjectLocalData>> roles{lists.extendOnly.front()};
  roles.insert(roles.end(), lists.removable.begin(), lists.removable.end());
  return roles;
}

std::vector<std::shared_ptr<ObjectLocalData>> WorldLocalData::foldIntoTarget(
    const std::shared_ptr<ObjectLocalData>& target, const std::vector<std::shared_ptr<ObjectLocalData>>& sources) {
  std::vector<std::shared_ptr<ObjectLocalData>> notCopied;
  for (const auto& source : sources) {
    bool wholeSource = false;
    target->performChanges(true, false, [&] { wholeSource = target->mergeContent(*source); });
    if (!wholeSource) {
      notCopied.push_back(source);
      continue;
    }
    if (serverCopy(*source)) {
      // Not saved at once: after a crash the mark alone would remove the source while the target's file still
      // lacks what was merged into it. The next save writes both.
      source->setToBeDeleted(true);
    } else {
      takeOutObject(source);
    }
  }
  if (const auto master = serverCopy(*target))
    target->performChanges(false, false, [&] { target->dropSyncedValues(ChangeScope::all, master); });
  target->setLastAccessTime(QDateTime::currentDateTimeUtc());
  target->setWasUnlocked(true);
  target->markChanged(false, true);
  linkObjectsToServerWorld();
  markChanged(false, true);
  return notCopied;
}

// With its files: a merged object whose file stayed would come back at the next start.
bool WorldLocalData::takeOutObject(const std::shared_ptr<ObjectLocalData>& object) {
  return findObject(object->objectId()) == object && removeObject(object->objectId());
}

void WorldLocalData::load() {
  objectsMutex().sync([this] { loadLocalObjects([] { return ObjectLocalData::create(); }); });
}

// A local copy leaves out what its server copy holds, so the server copies reach their files first: a kill between the
// two writes must find those values on disk, whoever asked for the save. A local copy whose server copy could not be
// written keeps its old file, and stays out of sync with it, until a later save gets the server copy there.
void WorldLocalData::save() {
  WorldServerData::shared()->saveObjects();
  forEachObjectToSave([](ObjectData& object, const ObjectData*) { object.saveToFile(); });
}

// The server copies counted in sync here are only handed over: the writer writes the local copy after its server copy,
// and not at all when that write failed.
void WorldLocalData::saveInBackground() {
  WorldServerData::shared()->saveObjectsInBackground();
  forEachObjectToSave([](ObjectData& object, const ObjectData* master) {
    const auto after = master ? master->filePath() : std::nullopt;
    object.saveToFileInBackground(after.value_or(QString()));
  });
}

void WorldLocalData::forEachObjectToSave(
    const std::function<void(ObjectData& object, const ObjectData* master)>& body) const {
  int waiting = 0;
  for (const auto& object : snapshot()) {
    if (object->isSyncWithFile()) continue;
    const auto master = std::dynamic_pointer_cast<ObjectData>(object->master());
    if (master && !master->isSyncWithFile()) {
      ++waiting;
      continue;
    }
    body(*object, master.get());
  }
  if (waiting > 0)
    Log::print(QStringLiteral("%1 local object(s) not saved: their server copies are not on disk").arg(waiting));
}

void WorldLocalData::linkObjectsToServerWorld() {
  const auto objects = snapshot();
  performChanges(false, false, [&] { linkToServerWorld(ChangeScope::all, objects); });
}

void WorldLocalData::linkToServerWorld(ChangeScope scope, const std::vector<std::shared_ptr<ObjectData>>& objects) {
  if (!isValid(scope)) return;
  if (coversOwnData(scope)) setMaster(WorldServerData::shared());
  const auto serverWorld = std::dynamic_pointer_cast<WorldData>(master());
  if (!coversChildren(scope) || !serverWorld) return;
  for (const auto& object : objects) {
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
    if (!local) continue;
    local->setMaster(serverWorld->findObject(local->objectId()));
    if (const auto serverObject = serverCopy(*local))
      local->performChanges(false, false, [&] { local->dropSyncedValues(scope, serverObject); });
  }
}

// The snapshots take the plain section: a skipped snapshot would report a revert as done that never happened.
bool WorldLocalData::hasChangesToCommit(ChangeScope scope, bool flag) const {
  if (!coversChildren(scope)) return false;
  const auto objects = snapshot();
  return std::any_of(objects.begin(), objects.end(), [&](const std::shared_ptr<ObjectData>& object) {
    const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(object);
    return sender && sender->hasChangesToCommit(scope, flag);
  });
}

bool WorldLocalData::commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) {
  if (!coversChildren(scope)) return false;
  const auto objects = snapshot();
  bool sent = false;
  performChanges(false, false, [&] {
    for (const auto& object : objects) {
      if (const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(object))
        sent = sender->commitChanges(scope, flag, emitMessage) || sent;
    }
  });
  return sent;
}

void WorldLocalData::revertChanges(ChangeScope scope) {
  if (!isValid(scope)) return;
  const auto objects = snapshot();
  performChanges(false, false, [&] {
    if (coversOwnData(scope)) {
      for (const auto& object : objects) {
        const auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
        if (local && !local->master()) takeOutObject(local);
      }
    }
    if (!coversChildren(scope)) return;
    for (const auto& object : objects) {
      if (const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(object))
        sender->revertChanges(scope);
    }
  });
}

ConsistencyState WorldLocalData::checkConsistency(ChangeScope scope, const IssueCallback& report) {
  auto state = ConsistencyState::ok;
  if (!coversChildren(scope)) return state;
  for (const auto& object : snapshot()) {
    if (const auto checked = std::dynamic_pointer_cast<ConsistencyCheckProtocol>(object))
      state = std::max(state, checked->checkConsistency(scope, report));
  }
  return state;
}

bool WorldLocalData::isServerClass(const HierarchicalObject& master) const {
  return dynamic_cast<const WorldData*>(&master) != nullptr;
}

void WorldLocalData::dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& /*master*/) {
  linkToServerWorld(scope, snapshot());
}
