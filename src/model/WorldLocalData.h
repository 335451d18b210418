#pragma once

#include "model/LocalWorldIndex.h"
#include "model/ObjectLocalData.h"
#include "model/ServerChangeSenderProtocol.h"
#include "model/WorldData.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class MediaEntryServerData;

// The user's own objects: those made on the device and the local copies of server objects. Its master is the
// server world, and each object's master is its server copy, once published.
class WorldLocalData : public WorldData, public ServerChangeSenderProtocol {
 public:
  // While one lives, the questions a departing server item asks (usesFile, keepShownValuesOf, usesActivatorFiles)
  // read one index of the user's objects, made at the first question: a server object whose many entries leave
  // together would otherwise walk every own object once per entry. Meanwhile the user's objects change only by
  // taking over what departing entries showed; the local entries that leave with theirs go when the last scope ends,
  // each container telling its observers once.
  class DepartureScope {
   public:
    explicit DepartureScope(const WorldLocalData& world);
    ~DepartureScope();
    DepartureScope(const DepartureScope&) = delete;
    DepartureScope& operator=(const DepartureScope&) = delete;

   private:
    const WorldLocalData& _world;
  };

  // Why a merge left objects as they were: the author is told, never left guessing.
  struct MergeRefusal {
    enum class Reason {
      // The editing setting is off.
      editingDisabled,
      // Objects the user may neither remove nor extend take no part.
      rightMissing,
      // Fewer than two objects are left to merge: the others went or are marked for removal.
      tooFew,
      // Objects the user may only extend must stay, and only one can.
      severalMustStay,
      // A source names a file that has not reached the device yet.
      filesMissing,
      // The target holds an activator or entry of a source under the same id already.
      conflict,
      // A source's files could not be copied on the device.
      filesNotCopied
    };
    Reason reason = Reason::tooFew;
    // Those the reason names; for a conflict the target, then the source.
    std::vector<std::shared_ptr<ObjectLocalData>> objects;
    std::optional<ObjectLocalData::MergeConflict> conflict;
  };

  static std::shared_ptr<WorldLocalData> shared();

  // Without includeDeleted only the live local objects: those not marked for deletion.
  void forEachObject(bool includeDeleted, const ObjectBody& body) const override;

  // The local copy of the object, made from the server's when there is none yet; null when neither world holds it.
  std::shared_ptr<ObjectLocalData> findOrCreateLocalObject(const QString& objectId);
  // The copy to show the visitor: the local copy as findOrCreateLocalObject gives it, or, while that holds another
  // user's unpublished changes, a published view of the server's object, the same one while anything holds it and
  // the server's object stays; null when the server has no such object.
  std::shared_ptr<ObjectLocalData> findOrCreateShownObject(const QString& objectId);
  bool canMergeObjects(const QSet<QString>& objectIds) const;
  // Folds the objects into one target; merged is raised only when it did. Nothing is merged while a source lacks a
  // file to copy or conflicts with the target. Answers why objects were left out, if any were: all of them when
  // nothing was merged, else those without the rights or whose files could not be copied.
  std::optional<MergeRefusal> mergeObjects(const QSet<QString>& objectIds, bool& merged);
  // The objects that a merge of the ids would fold into its target, whose content it copies.
  std::vector<std::shared_ptr<ObjectLocalData>> mergeSources(const QSet<QString>& objectIds) const;
  // Start-up: the local object files, under the lock.
  void load();
  // Every object that is out of sync with its file, marked ones too, whose mark must last until the server confirmed
  // the removal; the server objects out of sync with theirs go first.
  void save();
  // The same, handed to the background writer, which writes a local copy only once its server copy is on disk.
  void saveInBackground();
  // One change batch of the world linking a snapshot of all its objects: at start-up and after a merge.
  void linkObjectsToServerWorld();
  // Makes the server world this world's master and each object's server copy (same id) its master, then drops
  // the objects' local values that equal their master's.
  void linkToServerWorld(ChangeScope scope, const std::vector<std::shared_ptr<ObjectData>>& objects);

  bool hasChangesToCommit(ChangeScope scope, bool flag) const override;
  bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) override;
  // Takes out the objects that were never published, with their files, and reverts the others.
  void revertChanges(ChangeScope scope) override;
  // The worst state of the objects' checks; the world has no data of its own to check.
  ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) override;


  // Whether a media entry of the user's objects names the media or text file by its own id.
  bool usesFile(const QString& fileId) const;
  // The server entry goes for good: a local entry that reads through it leaves with it, unless it holds the user's
  // unpublished values; then it keeps what it showed and stays as a new entry.
  void keepShownValuesOf(const MediaEntryServerData& departing);
  // Whether one of the user's objects holds an activator of the id that was made on the device or has another
  // master than the departing server activator; a plain copy of that one is dropped with it.
  bool usesActivatorFiles(const QString& activatorId, const HierarchicalObject* departingMaster) const;

 protected:
  bool isServerClass(const HierarchicalObject& master) const override;
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override;

 private:
  struct MergeLists {
    std::vector<std::shared_ptr<ObjectLocalData>> removable;
    std::vector<std::shared_ptr<ObjectLocalData>> extendOnly;
    // Live objects the user may neither remove nor extend.
    std::vector<std::shared_ptr<ObjectLocalData>> withoutRights;
  };

  WorldLocalData() = default;

  LocalWorldIndex& departureIndex() const;
  // Calls the body with each object that is out of sync with its file and whose server copy is not; the server copy
  // (null without one) is handed along.
  void forEachObjectToSave(const std::function<void(ObjectData& object, const ObjectData* master)>& body) const;
  void takeOutLeavingEntries() const;

  std::shared_ptr<ObjectLocalData> findLocalObject(const QString& objectId) const;
  MergeLists mergeLists(const QSet<QString>& objectIds) const;
  // What keeps the objects of the lists from being merged at all: the setting, missing rights, too few objects.
  static std::optional<MergeRefusal> refusalOf(const MergeLists& lists);
  // The target first, then the sources; empty when the ids cannot be merged.
  std::vector<std::shared_ptr<ObjectLocalData>> mergeRoles(const QSet<QString>& objectIds) const;
  static std::vector<std::shared_ptr<ObjectLocalData>> mergeRoles(MergeLists lists);
  // The merge of lists that allow it; what it left out.
  std::optional<MergeRefusal> mergeAllowed(const MergeLists& lists, bool& merged);
  // What a source would bring that cannot come: a file not here yet, an id the target holds.
  static std::optional<MergeRefusal> refusalOfSources(const std::shared_ptr<ObjectLocalData>& target,
                                                      const std::vector<std::shared_ptr<ObjectLocalData>>& sources);
  // The sources whose content could not be copied stay as they were and are answered.
  std::vector<std::shared_ptr<ObjectLocalData>> foldIntoTarget(
      const std::shared_ptr<ObjectLocalData>& target, const std::vector<std::shared_ptr<ObjectLocalData>>& sources);
  bool takeOutObject(const std::shared_ptr<ObjectLocalData>& object);

  mutable int _departureScopes = 0;
  mutable std::optional<LocalWorldIndex> _departureIndex;
  mutable std::vector<std::shared_ptr<MediaEntryLocalData>> _leavingEntries;
  // Held by whatever shows them, so that a view asked for again is the one on screen.
  std::map<QString, std::weak_ptr<ObjectLocalData>> _publishedViews;
};
