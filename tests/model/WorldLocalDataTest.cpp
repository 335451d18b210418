/*
 * Exercises the local world of the user's objects against the server world: linking, merging,
 * deletion marks, saving, reverting and publishing. The fixture fills both worlds through
 * process-wide shared instances, and the tests then check objects in memory, files on disk and the
 * messages a publication hands over. Because the state lives in those shared instances, tests that
 * loop over cases drop both worlds and fetch the local one again before building the next case.
 * What must outlive a run is checked by dropping the local world, loading it from its files and
 * only then linking it to the server world.
 */
#include "model/WorldLocalData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/ActivatorLocalData.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace world_local_data_test {

namespace {

// Adds the keys that the records built here share: two null values and the tags. The JSON comes in
// by value, so the caller's object stays as it was, and a key of the same name already in it is
// replaced.
QJsonObject tagged(QJsonObject json, const QJsonObject& tags = {}) {
  json.insert("creationTime", QJsonValue());
  json.insert("rank", QJsonValue());
  json.insert("tags", tags);
  return json;
}

// One message as the publication handed it over. The text fields are copies for comparing, while
// the pointer keeps the message itself, so a test can set its commit state after the publication
// has returned.
struct SentMessage {
  QString command;
  QStringList path;
  QString params;
  std::shared_ptr<CodableTextMessage> message;
};

class WorldLocalDataTest : public ::testing::Test {
 protected:
  // Runs after the fixture's members are built, so the file manager is dropped with the temporary
  // home already in place and the next use makes a new one.
  void SetUp() override {
    SharedInstance<FileSystemManager>::reset();
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(QStringLiteral("U1"));
    // The group lets U1 extend and edit, but gives no right to remove. The merge tests rely on
    // this: an object of G1 made by someone else can take in others but cannot be folded away
    // itself.
    user->setGroupRights({{"G1", UserData::RightData({"extend", "edit"})}});
  }
  // Drains the main queue first, so that work still queued there runs while the shared worlds,
  // settings and file manager exist. Only then are they dropped, which keeps one test's objects
  // and settings from reaching the next.
  void TearDown() override {
    drainMainQueue();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  // Decodes the object from JSON as if it came from a file and puts it in the server world only.
  // Each activator id becomes a minimal record, and no local copy is made, so tests can decide
  // when and how linking happens.
  static std::shared_ptr<ObjectServerData> addServerObject(const QString& objectId, const QJsonObject& tags,
                                                           const QStringList& activatorIds = {}) {
    QJsonObject activators;
    for (const auto& activatorId : activatorIds)
      activators.insert(activatorId, tagged({{"activatorId", activatorId}, {"acquisitionData", QJsonValue()}}));
    auto object = ObjectServerData::create();
    object->decode(tagged({{"objectId", objectId},
                           {"activators", activators},
                           {"mediaEntries", QJsonObject{}},
                           {"serverRevision", 1}},
                          tags),
                   CodingContext::file());
    WorldServerData::shared()->addObject(object);
    return object;
  }
  // The user's published object: the local copy of a server object with the given tags.
  std::shared_ptr<ObjectLocalData> addPublished(const QString& objectId, const QJsonObject& tags,
                                                const QStringList& activatorIds = {}) {
    // The server object has to exist first: findOrCreateLocalObject gives null for an id that
    // neither world knows.
    addServerObject(objectId, tags, activatorIds);
    return world->findOrCreateLocalObject(objectId);
  }
  // An object that only the local world holds, made by U1. The age matters for merges, where the
  // older of two unpublished objects becomes the target, so tests pass different ages rather than
  // rely on the order of the calls.
  std::shared_ptr<ObjectLocalData> addUnpublished(int secondsAgo = 0) {
    auto object = ObjectLocalData::create();
    object->setCreationTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
    object->setTagValue(TaggableData::creatorIdKey, QStringLiteral("U1"));
    world->addObject(object);
    return object;
  }
  static QString objectFile(const QString& objectId) {
    return *FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, objectId, "local.json");
  }
  // What the next start finds: a fresh local world loaded from the files and linked again.
  static std::shared_ptr<WorldLocalData> restart() {
    // Changes not saved before this are lost, as they would be at a real restart. The server world
    // is not reset, so the new local world is linked to the same server objects in memory. The
    // fixture's `world` still points at the old instance until the caller assigns the result to
    // it.
    SharedInstance<WorldLocalData>::reset();
    const auto reloaded = WorldLocalData::shared();
    reloaded->load();
    reloaded->linkObjectsToServerWorld();
    return reloaded;
  }
  // Collects all messages of one publication without answering them; their commit state stays open
  // until a test sets it. The cast result is used unchecked, so every message has to be a
  // CodableTextMessage.
  std::vector<SentMessage> publish() {
    std::vector<SentMessage> sent;
    world->commitChanges(ChangeScope::all, false,
                         [&sent](const QStringList& path, const std::shared_ptr<OutgoingMessageProtocol>& message) {
                           const auto text = std::dynamic_pointer_cast<CodableTextMessage>(message);
                           sent.push_back({text->command, path, text->commandParams, text});
                           return true;
                         });
    return sent;
  }
  // Passing false leaves out objects marked for deletion.
  std::vector<QString> liveIds() const {
    std::vector<QString> ids;
    world->forEachObject(false, [&ids](const std::shared_ptr<ObjectData>& object, bool&) {
      ids.push_back(object->objectId());
    });
    return ids;
  }

  // Must stay declared before `world`: members are built in this order, so the temporary home is
  // in place before the shared local world is first asked for, and it outlives the fixture's
  // pointer to that world.
  TemporaryHome _home;
  std::shared_ptr<WorldLocalData> world = WorldLocalData::shared();
};

// Start-up: the local files are read, then linked to the server world loaded after them.
TEST_F(WorldLocalDataTest, LaunchLinkingMakesServerCopiesMastersAndDropsValuesTheyHold) {
  // Writes a local file by hand, so the test does not depend on the saving code. A failed
  // assertion leaves only this lambda, not the test. The file is closed when the lambda ends, so
  // its content is complete before load() reads it.
  const auto writeLocalFile = [](const QString& objectId, const QJsonObject& tags, const QJsonObject& activators) {
    const QJsonObject json = tagged({{"objectId", objectId},
                                     {"activators", activators},
                                     {"mediaEntries", QJsonObject{}},
                                     {"isToBeDeleted", false},
                                     {"lastAccessTime", QJsonValue()},
                                     {"bestAccessQuality", QJsonValue()},
                                     {"wasUnlocked", false},
                                     {"address", "Main Street"}},
                                    tags);
    QFile file(objectFile(objectId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(json).toJson());
  };
  // S1 covers three cases at once: a tag equal to the server's, a tag of its own, and a null
  // activator that stands for a removal. L1 has no server object and must stay without a master.
  writeLocalFile("S1", {{"Description", "Bell tower"}, {"Comment", "mine"}}, {{"A2", QJsonValue()}});
  writeLocalFile("L1", {{"CreatorId", "U1"}}, {});
  world->load();
  const auto server = addServerObject("S1", {{"Description", "Bell tower"}, {"CreatorId", "OTHER"}}, {"A1", "A2"});

  world->linkObjectsToServerWorld();

  EXPECT_EQ(world->master(), WorldServerData::shared());
  const auto linked = std::dynamic_pointer_cast<ObjectLocalData>(world->findObject("S1"));
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->master(), server);
  EXPECT_FALSE(linked->tags().count("Description")) << "equal to the server's, so no longer an own edit";
  EXPECT_EQ(linked->tags().at("Comment"), QString("mine"));
  const auto activator = std::dynamic_pointer_cast<ActivatorLocalData>(linked->activators().at("A1"));
  ASSERT_TRUE(activator) << "every server activator gets its local copy";
  EXPECT_EQ(activator->master(), server->activators().at("A1"));
  // The entry itself has to remain with a null pointer in it: at() would throw if the key were
  // gone. A1, which has no entry in the local file, gets a copy from the same linking.
  EXPECT_FALSE(linked->activators().at("A2")) << "the removal marker keeps the removed activator away";
  EXPECT_EQ(linked->mediaContainer()->master(), server->mediaContainer());
  EXPECT_FALSE(world->findObject("L1")->master());

  const auto observer = std::make_shared<RecordingObserver>();
  world->addObserver("test", observer);
  WorldServerData::shared()->markChanged(false, false);
  // Lets a queued notification arrive before the observer's calls are looked at.
  drainMainQueue();
  EXPECT_FALSE(observer->calls().empty()) << "server world changes reach the local world";
}

TEST_F(WorldLocalDataTest, LinkingAnObjectWhoseServerCopyIsGoneDropsItsMaster) {
  const auto object = addPublished("S1", {{"CreatorId", "U1"}});
  // Only the server world loses the object. The local one is linked again afterwards and should
  // then stand without a master, like an object that was never published.
  WorldServerData::shared()->removeObject("S1");
  world->linkObjectsToServerWorld();
  EXPECT_FALSE(object->master());
  world->linkToServerWorld(static_cast<ChangeScope>(3), world->snapshot());
  EXPECT_FALSE(object->master()) << "an unknown scope does nothing";
}

TEST_F(WorldLocalDataTest, FindOrCreateMakesOneLocalCopyPerServerObject) {
  const auto server = addServerObject("S1", {{"Description", "Bell tower"}});
  const auto copy = world->findOrCreateLocalObject("S1");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->master(), server);
  EXPECT_EQ(copy->tagValue("Description"), QString("Bell tower"));
  EXPECT_EQ(world->findObject("S1"), copy);
  EXPECT_EQ(world->findOrCreateLocalObject("S1"), copy);
  // An id unknown to both worlds gives null rather than an empty new object. An unpublished object
  // is found by its own id although the server world has nothing under it.
  EXPECT_FALSE(world->findOrCreateLocalObject("NOWHERE"));
  const auto own = addUnpublished();
  EXPECT_EQ(world->findOrCreateLocalObject(own->objectId()), own);
}

// The user's objects by the rights they give: U1 made the unpublished ones and "removable"; in group G1 the user
// may only extend and edit; "noRights" belongs to someone else in no group of the user.
enum class Kind { unpublished, removable, extendOnly, noRights };

// One selection of objects and what a merge should make of it. The target and the entries of both
// lists are indices into `kinds`.
struct MergeCase {
  const char* name;
  std::vector<Kind> kinds;  // unpublished ones are older the earlier they come
  bool editingEnabled;
  int target;  // -1: no merge
  // Unpublished sources: they leave the world and their files go at once, since no server copy has
  // to be removed.
  std::vector<int> takenOut;
  // Published sources: their content moves to the target, but they stay in the world and on disk
  // with the deletion mark, so that a later publication can send the removal.
  std::vector<int> marked;
};

TEST_F(WorldLocalDataTest, MergeChoosesTargetAndFoldsAwayOnlyWhatTheUserMayRemove) {
  // An object that may not be removed has to be the target, so one extend-only object wins
  // wherever it stands and two of them rule out a merge. Otherwise a published object goes before
  // an unpublished one, and among unpublished ones the oldest wins: in the second case the ages
  // are 100 and 99 seconds, so index 0 is the target.
  const std::vector<MergeCase> cases{
      {"editing disabled", {Kind::unpublished, Kind::unpublished}, false, -1, {}, {}},
      {"two unpublished: the older is the target", {Kind::unpublished, Kind::unpublished}, true, 0, {1}, {}},
      {"extend-only survives", {Kind::unpublished, Kind::extendOnly}, true, 1, {0}, {}},
      {"two extend-only cannot merge", {Kind::extendOnly, Kind::extendOnly}, true, -1, {}, {}},
      {"a published source is marked", {Kind::removable, Kind::extendOnly}, true, 1, {}, {0}},
      {"published before unpublished", {Kind::unpublished, Kind::removable}, true, 1, {0}, {}},
      {"no rights, no part in it", {Kind::unpublished, Kind::noRights, Kind::unpublished}, true, 0, {2}, {}},
  };
  // Indexed by the number of the Kind, so the order must follow the enum. The first entry only
  // fills the place of `unpublished`, which is built without this table.
  const QJsonObject tagsOf[] = {{}, {{"CreatorId", "U1"}}, {{"CreatorId", "OTHER"}, {"UserGroupId", "G1"}},
                                {{"CreatorId", "OTHER"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    world = WorldLocalData::shared();
    // The settings are not reset between the cases, so each one sets this itself; otherwise the
    // first case would leave editing switched off for the rest.
    SettingsManager::shared()->setEditingEnabled(c.editingEnabled);
    std::vector<std::shared_ptr<ObjectLocalData>> objects;
    QSet<QString> ids;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      const auto kind = c.kinds[i];
      auto object = kind == Kind::unpublished ? addUnpublished(100 - int(i))
                                              : addPublished(QString("P%1").arg(i), tagsOf[int(kind)]);
      // A tag of its own for each object, so that the target's tags show afterwards exactly whose
      // content was taken in.
      object->setTagValue(QString("Note%1").arg(i), QString("n%1").arg(i));
      // Gives each object a file whose removal can be checked, and brings it in step with that
      // file, so that the target being out of step later is due to the merge.
      object->saveToFile();
      objects.push_back(object);
      ids.insert(object->objectId());
    }

    // Asked before the merge changes anything: the forecast must agree with what mergeObjects then
    // reports through `merged`.
    EXPECT_EQ(world->canMergeObjects(ids), c.target >= 0);
    bool merged = false;
    world->performChanges(true, false, [&] { world->mergeObjects(ids, merged); });
    EXPECT_EQ(merged, c.target >= 0);
    if (c.target < 0) {
      // The world was new for this case, so an unchanged count means that no object was folded
      // away.
      EXPECT_EQ(world->snapshot().size(), objects.size());
      continue;
    }

    const auto& target = objects[c.target];
    for (size_t i = 0; i < objects.size(); ++i) {
      const auto& object = objects[i];
      const bool takenOut = std::count(c.takenOut.begin(), c.takenOut.end(), int(i)) > 0;
      const bool marked = std::count(c.marked.begin(), c.marked.end(), int(i)) > 0;
      const QString note = QString("Note%1").arg(i);
      // The target holds its own note and those of all sources, whether taken out or marked. The
      // note of an object without rights must be missing: with kinds unpublished, noRights,
      // unpublished, target 0 has Note0 and Note2 but not Note1.
      EXPECT_EQ(target->tagValue(note).has_value(), object == target || takenOut || marked) << i;
      EXPECT_EQ(world->findObject(object->objectId()) == nullptr, takenOut) << i;
      EXPECT_EQ(QFile::exists(objectFile(object->objectId())), !takenOut) << i;
      EXPECT_EQ(object->isToBeDeleted(), marked) << i;
      if (object->master()) {
        // A merge must leave each published object tied to the server object of its own id, the
        // target included.
        EXPECT_EQ(object->master(), WorldServerData::shared()->findObject(object->objectId()));
      }
    }
    EXPECT_EQ(world->master(), WorldServerData::shared());
    EXPECT_TRUE(target->wasUnlocked());
    EXPECT_FALSE(target->isSyncWithFile());
    // Writes the changed target and the new deletion marks. Without it the restart below would
    // read the files as they were before the merge.
    world->save();

    // The result must hold on disk too: sources taken out must not come back, and marked ones must
    // come back with their mark.
    const auto reloaded = restart();
    for (size_t i = 0; i < objects.size(); ++i) {
      const bool takenOut = std::count(c.takenOut.begin(), c.takenOut.end(), int(i)) > 0;
      const bool marked = std::count(c.marked.begin(), c.marked.end(), int(i)) > 0;
      const auto again = std::dynamic_pointer_cast<ObjectLocalData>(reloaded->findObject(objects[i]->objectId()));
      EXPECT_EQ(again == nullptr, takenOut) << "after restart " << i;
      if (again) {
        EXPECT_EQ(again->isToBeDeleted(), marked) << "after restart " << i;
      }
    }
    world = reloaded;
  }
}

// A merge that leaves objects as they were says why and names them; one that went ahead names only the objects it left
// out. The objects are made by each case, the first of them the oldest.
TEST_F(WorldLocalDataTest, AMergeThatLeavesObjectsAsTheyWereSaysWhyAndWhich) {
  using Reason = WorldLocalData::MergeRefusal::Reason;
  using Objects = std::vector<std::shared_ptr<ObjectLocalData>>;
  // `make` is a function because the objects must be created in the worlds of the running case,
  // which are reset just before it is called. An empty reason means that no refusal is returned. A
  // reason together with `merged` means that the rest went ahead without the named objects.
  struct Case {
    const char* name;
    std::function<Objects()> make;
    std::optional<Reason> reason;
    std::vector<int> named;  // indices into the objects made
    bool merged;
  };
  const QJsonObject someoneElses{{"CreatorId", "OTHER"}};
  const QJsonObject extendOnly{{"CreatorId", "OTHER"}, {"UserGroupId", "G1"}};
  const std::vector<Case> cases{
      {"two new objects merge", [&] { return Objects{addUnpublished(20), addUnpublished(10)}; }, {}, {}, true},
      {"editing switched off",
       [&] {
         // Has its effect because the loop switches editing on before it calls `make`, not after.
         SettingsManager::shared()->setEditingEnabled(false);
         return Objects{addUnpublished(20), addUnpublished(10)};
       },
       Reason::editingDisabled, {}, false},
      {"one of two is someone else's", [&] { return Objects{addUnpublished(20), addPublished("P1", someoneElses)}; },
       Reason::rightMissing, {1}, false},
      {"the two others merge, someone else's stays",
       [&] { return Objects{addUnpublished(20), addPublished("P1", someoneElses), addUnpublished(10)}; },
       Reason::rightMissing, {1}, true},
      {"two that may only be extended",
       [&] { return Objects{addPublished("P0", extendOnly), addPublished("P1", extendOnly)}; }, Reason::severalMustStay,
       {0, 1}, false},
      {"the other is marked for removal",
       [&] {
         // The marked object does not count, which leaves one of the two. That is too few to
         // merge, and no object is named for it.
         const auto marked = addPublished("P1", {{"CreatorId", "U1"}});
         marked->setToBeDeleted(true);
         return Objects{addUnpublished(20), marked};
       },
       Reason::tooFew, {}, false},
      {"a recording not here yet",
       [&] {
         // Created before the other object but younger by its creation time, so the other one is
         // the target and this one the source. It refers to a recording with no file here, and
         // index 1 is therefore the one named.
         const auto source = addUnpublished(10);
         source->mediaContainer()->addMediaEntry(
             MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, QStringLiteral("REC-NOT-HERE"), std::nullopt));
         return Objects{addUnpublished(20), source};
       },
       Reason::filesMissing, {1}, false},
      {"the target holds the source's activator",
       [&] {
         // P0 is published and becomes the target. Its server copy already has an activator A1, so
         // the source's own A1 cannot be moved there, and both objects are named.
         const auto source = addUnpublished(10);
         source->addNewActivator(ActivatorLocalData::create(QStringLiteral("A1")));
         return Objects{addPublished("P0", {{"CreatorId", "U1"}}, {"A1"}), source};
       },
       Reason::conflict, {0, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    world = WorldLocalData::shared();
    SettingsManager::shared()->setEditingEnabled(true);
    const Objects objects = c.make();
    QSet<QString> ids;
    for (const auto& object : objects) ids.insert(object->objectId());

    bool merged = false;
    std::optional<WorldLocalData::MergeRefusal> refusal;
    world->performChanges(true, false, [&] { refusal = world->mergeObjects(ids, merged); });
    EXPECT_EQ(merged, c.merged);
    ASSERT_EQ(refusal.has_value(), c.reason.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->reason, *c.reason);
    // Compared as pointers and in order, so the refusal must list the very objects in the order of
    // the indices, although the ids were passed as an unordered set.
    Objects named;
    for (const int index : c.named) named.push_back(objects[size_t(index)]);
    EXPECT_EQ(refusal->objects, named);
    if (!c.merged) {
      for (const auto& object : objects) {
        EXPECT_TRUE(world->findObject(object->objectId())) << "nothing taken out";
        // Only the case with too few objects starts with P1 marked. In the others a mark would
        // mean that the refused merge had changed something.
        EXPECT_EQ(object->isToBeDeleted(), object->objectId() == "P1" && *c.reason == Reason::tooFew);
      }
    }
    // The details of a conflict come with that reason and with no other.
    ASSERT_EQ(refusal->conflict.has_value(), *c.reason == Reason::conflict);
    if (refusal->conflict) {
      EXPECT_EQ(refusal->conflict->kind, ObjectLocalData::MergeConflict::Kind::activator);
      const auto activator = std::dynamic_pointer_cast<const ActivatorData>(refusal->conflict->item);
      ASSERT_TRUE(activator);
      EXPECT_EQ(activator->activatorId(), "A1");
      EXPECT_EQ(objects[1]->activators().size(), 1u) << "the source keeps its activator";
    }
  }
}

TEST_F(WorldLocalDataTest, MarkedObjectsAreLeftOutOfLiveWalksAndOfMerges) {
  const auto first = addUnpublished(20);
  const auto second = addUnpublished(10);
  const auto marked = addPublished("P1", {{"CreatorId", "U1"}});
  marked->setToBeDeleted(true);
  EXPECT_EQ(liveIds().size(), 2u);
  std::vector<QString> all;
  world->forEachObject(true, [&all](const std::shared_ptr<ObjectData>& object, bool&) {
    all.push_back(object->objectId());
  });
  EXPECT_EQ(all.size(), 3u);
  // Two ids are passed but the marked one does not count, so one is left and there is nothing to
  // merge. With three ids below, two are left and the merge is possible.
  EXPECT_FALSE(world->canMergeObjects({first->objectId(), marked->objectId()}));
  EXPECT_TRUE(world->canMergeObjects({first->objectId(), second->objectId(), marked->objectId()}));
}

// Setting or taking back the mark changes nothing else, yet the next save must write it: a restart would otherwise
// bring a removed object back and its removal would never be sent.
TEST_F(WorldLocalDataTest, TheDeletionMarkIsSavedAndOutlivesARestart) {
  // `markedInFile` is what the file says before the change, and `marked` is what is set afterwards
  // and must be found again after the restart.
  struct Case {
    const char* name;
    bool published;
    bool markedInFile;
    bool marked;
  };
  const std::vector<Case> cases{
      {"published object marked", true, false, true},
      {"never published object marked", false, false, true},
      {"mark taken back", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    world = WorldLocalData::shared();
    const auto object = c.published ? addPublished("P1", {{"CreatorId", "U1"}}) : addUnpublished();
    object->setToBeDeleted(c.markedInFile);
    object->saveToFile();
    // The starting point has to be an up-to-date file. Only then does the rest show that changing
    // the mark alone is enough to get the object written.
    ASSERT_TRUE(object->isSyncWithFile());

    object->setToBeDeleted(c.marked);
    world->save();

    world = restart();
    const auto again = std::dynamic_pointer_cast<ObjectLocalData>(world->findObject(object->objectId()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->isToBeDeleted(), c.marked);
    // A removal is a message about a server object, so it is looked for only where there is one.
    // In the case where the mark is taken back, none may be sent.
    if (c.published) {
      const auto sent = publish();
      const bool removalSent = std::any_of(sent.begin(), sent.end(), [](const SentMessage& m) {
        return m.command == "remove" && m.params == "object:P1";
      });
      EXPECT_EQ(removalSent, c.marked);
    }
  }
}

// The server took the user's edit: the server copy holds it in memory, and the local copy dropped it. Saved in the
// background, the local copy reaches its file only after the server copy reached its own: while a folder stands in the
// server copy's place the local file keeps the edit, and both stay out of sync for the next save.
TEST_F(WorldLocalDataTest, SavedInTheBackgroundALocalCopyIsWrittenOnlyAfterItsServerCopy) {
  const auto copy = addPublished("S1", {{"Description", "Bell tower"}});
  copy->setTagValue("Description", "Bell tower at night");
  // Puts the edit into the local file first. The later checks tell by it whether that file was
  // rewritten.
  world->save();
  const auto server = WorldServerData::shared()->findObject("S1");
  server->setTagValue("Description", "Bell tower at night");
  world->linkObjectsToServerWorld();
  ASSERT_FALSE(copy->tags().count("Description")) << "the local copy reads it through its server copy";
  const QString serverFile = *server->filePath();
  // Reads the tag straight from the file, past the objects in memory. The result is undefined when
  // the tag is not stored, and also when nothing can be read from the path.
  const auto storedDescription = [](const QString& path) -> QJsonValue {
    const QJsonObject stored = QJsonDocument::fromJson(FileStore::read(path).value_or(QByteArray())).object();
    return stored["tags"].toObject().value("Description");
  };

  ASSERT_TRUE(QFile::remove(serverFile));
  // A folder at the path of the file makes writing the server copy fail without touching the local
  // copy's own path.
  ASSERT_TRUE(QDir().mkdir(serverFile));
  world->saveInBackground();
  // The order matters: the writes have to be finished before the queue is drained, so that
  // whatever they queued on the main thread has run when the checks begin.
  FileStore::waitForBackgroundWrites();
  drainMainQueue();
  EXPECT_EQ(storedDescription(objectFile("S1")), "Bell tower at night") << "the local file still holds the edit";
  EXPECT_FALSE(server->isSyncWithFile());
  EXPECT_FALSE(copy->isSyncWithFile());

  // With the path free again, the same call must catch up on both files, which works because both
  // copies were left out of sync by the failed attempt.
  ASSERT_TRUE(QDir().rmdir(serverFile));
  world->saveInBackground();
  FileStore::waitForBackgroundWrites();
  drainMainQueue();
  EXPECT_EQ(storedDescription(serverFile), "Bell tower at night");
  EXPECT_TRUE(storedDescription(objectFile("S1")).isUndefined()) << "written without what its server copy holds";
  EXPECT_TRUE(server->isSyncWithFile());
  EXPECT_TRUE(copy->isSyncWithFile());
}

TEST_F(WorldLocalDataTest, RevertRemovesUnpublishedObjectsWithTheirFilesAndRevertsTheOthers) {
  const auto unpublished = addUnpublished();
  // Gives the unpublished object a file, so that its disappearance below is an effect of the
  // revert.
  unpublished->saveToFile();
  const auto published = addPublished("P1", {{"CreatorId", "U1"}});
  published->setTagValue("Description", QString("edited"));
  published->setToBeDeleted(true);

  world->revertChanges(static_cast<ChangeScope>(5));
  EXPECT_TRUE(world->findObject(unpublished->objectId())) << "an unknown scope does nothing";
  // The pending changes count in the scope `all` but not in `own`.
  EXPECT_FALSE(world->hasChangesToCommit(ChangeScope::own, false));
  EXPECT_TRUE(world->hasChangesToCommit(ChangeScope::all, false));

  // An unpublished object has no server version to go back to, so reverting removes it together
  // with its file. A published one stays the same object and loses its own tags and its deletion
  // mark.
  world->revertChanges(ChangeScope::all);
  EXPECT_FALSE(world->findObject(unpublished->objectId()));
  EXPECT_FALSE(QFile::exists(objectFile(unpublished->objectId())));
  EXPECT_EQ(world->findObject("P1"), published);
  EXPECT_TRUE(published->tags().empty());
  EXPECT_FALSE(published->isToBeDeleted());
  EXPECT_FALSE(world->hasChangesToCommit(ChangeScope::all, false));
}

// One publication of the world: every object's messages in their fixed order, a never published object as one
// "addNew", and nothing for an unpublished object the user removed.
// An object marked for removal sends its removal alone; its other changes go with it.
TEST_F(WorldLocalDataTest, PublicationSendsEachObjectsMessagesInOrder) {
  // Carries three changes at once: an edited tag, a removed activator and the deletion mark. Q1
  // has the first two without the mark, which shows what P1 would have sent otherwise.
  const auto removed = addPublished("P1", {{"CreatorId", "U1"}}, {"A1", "A2"});
  removed->setTagValue("Description", QString("edited"));
  ASSERT_TRUE(removed->removeActivator("A1"));
  removed->setToBeDeleted(true);
  const auto edited = addPublished("Q1", {{"CreatorId", "U1"}}, {"A1", "A2"});
  edited->setTagValue("Description", QString("edited"));
  ASSERT_TRUE(edited->removeActivator("A1"));
  const auto created = addUnpublished();
  const auto discarded = addUnpublished();
  discarded->setToBeDeleted(true);

  // This scope has nothing to send and must leave the changes as they are, since the publication
  // that follows still has to deliver them all.
  EXPECT_FALSE(world->commitChanges(ChangeScope::own, false, [](auto&&...) { return true; }));
  const auto sent = publish();

  using Messages = std::vector<std::tuple<QString, QStringList, QString>>;
  // Groups the messages by object, which checks their order within an object but not between
  // objects. With an empty path the object is named in the parameters, as in "remove" with
  // "object:P1". Otherwise it is the first path element, as in "remove" of "activator:A1" under
  // "object:Q1".
  std::map<QString, Messages> byObject;
  for (const auto& m : sent) {
    const QString object = m.path.isEmpty() ? m.params : m.path.value(0);
    byObject[object].emplace_back(m.command, m.path, m.params);
    EXPECT_FALSE(m.params.contains(discarded->objectId()));
  }
  EXPECT_EQ(byObject["object:P1"], (Messages{{"remove", {}, "object:P1"}}));
  EXPECT_EQ(byObject["object:Q1"], (Messages{{"setTags", {"object:Q1"}, ""}, {"remove", {"object:Q1"}, "activator:A1"}}));
  const auto& ofCreated = byObject["object:" + created->objectId()];
  ASSERT_EQ(ofCreated.size(), 1u);
  EXPECT_EQ(std::get<0>(ofCreated[0]), "addNew");
  // One for P1, two for Q1 and one for the created object. The discarded one adds none, and the
  // publication itself takes it out of the world.
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_FALSE(world->findObject(discarded->objectId()));
}

// One kind of answer: the state the sender hears, and whether the server world takes over the
// change before that.
struct AnswerCase {
  const char* answer;
  ServerCommitState state;
  bool applied;
};

class WorldLocalDataAnswerTest : public WorldLocalDataTest, public ::testing::WithParamInterface<AnswerCase> {
 protected:
  // As the server link does: an accepted change is applied to the server item along its path before the sender
  // hears the state. An object's removal is carried out by its sender's response.
  static void answer(const SentMessage& sent, const AnswerCase& c) {
    if (c.applied) {
      // The path leads to the server item that the change belongs to. If that item takes no
      // messages, or the message cannot be applied, the state is still reported below.
      const auto receiver =
          std::dynamic_pointer_cast<ServerChangeReceiverProtocol>(WorldServerData::shared()->resolve(sent.path));
      try {
        if (receiver) receiver->applyMessage(sent.message);
      } catch (const MessageApplicationError&) {
      }
    }
    // Comes last because the sender reacts to the state by settling its change against the server
    // copy, which must already hold the new value by then.
    sent.message->setCommitState(c.state);
  }
};

TEST_P(WorldLocalDataAnswerTest, AnswersSettleOrKeepTheChanges) {
  const auto& c = GetParam();
  const auto removed = addPublished("P1", {{"CreatorId", "U1"}});
  removed->setToBeDeleted(true);
  // Puts the object on disk, so that the test can tell whether its file goes with an accepted
  // removal and stays after any other answer.
  removed->saveToFile();
  const auto edited = addPublished("Q1", {{"CreatorId", "U1"}}, {"A1"});
  edited->setTagValue("Description", QString("edited"));
  ASSERT_TRUE(edited->removeActivator("A1"));
  const auto created = addUnpublished();
  world->linkObjectsToServerWorld();

  // All messages are collected before the first is answered, so the answers arrive after
  // commitChanges has returned.
  for (const auto& sent : publish()) answer(sent, c);

  EXPECT_EQ(world->findObject("P1") == nullptr, c.applied);
  EXPECT_EQ(WorldServerData::shared()->findObject("P1") == nullptr, c.applied);
  EXPECT_EQ(QFile::exists(objectFile("P1")), !c.applied);
  EXPECT_EQ(edited->activators().count("A1") == 0, c.applied) << "the removal marker";
  EXPECT_EQ(edited->tags().empty(), c.applied) << "the server holds the edit now";
  EXPECT_EQ(created->master() != nullptr, c.applied);
  if (c.applied) {
    EXPECT_EQ(created->master(), WorldServerData::shared()->findObject(created->objectId()));
  }
  // Unless the change was accepted, everything must still be there for a later publication: the
  // edit, the removal marker and the marked object. With the second argument true, nothing is
  // reported after any of the three answers.
  EXPECT_EQ(world->hasChangesToCommit(ChangeScope::all, false), !c.applied);
  EXPECT_FALSE(world->hasChangesToCommit(ChangeScope::all, true));
}

INSTANTIATE_TEST_SUITE_P(Answers, WorldLocalDataAnswerTest,
                         ::testing::Values(AnswerCase{"Ok", ServerCommitState::commited, true},
                                           // Held for approval: nothing is settled until the server decides.
                                           AnswerCase{"Pending", ServerCommitState::pending, false},
                                           AnswerCase{"Failed", ServerCommitState::failed, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& answerInfo) {
                           // Becomes part of the test's name, so each answer text must be unique
                           // and made of letters, digits or underscores.
                           return std::string(answerInfo.param.answer);
                         });

}  // namespace

}  // namespace world_local_data_test
