/*
 * Checks how a world keeps its objects: loading them from the objects folder, finding them by id
 * and path, adding, removing and walking them, and following their changes through the journal.
 * The fixture gives each test a temporary home, a new world and an observer, and LocalTestObject
 * stands in as the stored kind while recording each request to delete its files. Loading and
 * emptying are called with the objects mutex held; adding, removing and finding are called without
 * it. Notifications arrive through the main queue, so it has to be drained before they are
 * counted.
 */
#include "model/WorldData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/MediaContainerData.h"
#include "model/ObjectLookupRecord.h"
#include "model/TestObjectData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

namespace world_data_test {

namespace {

// An object of the local kind that remembers what it was asked to keep when its files went.
class LocalTestObject : public TestObjectData {
 public:
  // Uses new because std::make_shared cannot reach the private constructor. The children are
  // linked once a shared_ptr owns the object, so create() is the way to get a complete one.
  static std::shared_ptr<LocalTestObject> create(const QString& objectId) {
    std::shared_ptr<LocalTestObject> object(new LocalTestObject(objectId));
    object->linkChildren();
    return object;
  }
  // The factory handed to loading: it makes an object with an empty id, and the real id comes from
  // the file.
  static std::shared_ptr<ObjectData> make() { return create(QString()); }

  // Decides which files belong to this kind. A file ending in ".server.json" in the same folder is
  // neither loaded nor renamed.
  std::optional<QString> fileExtension() const override { return QStringLiteral("local.json"); }
  void deleteFiles(const TaggableData* keeping) override {
    // Noted before the base class does the deleting. The pointer serves for comparing identity:
    // null means that nothing is kept, otherwise it is the object whose files must stay.
    keptOnDeletion.push_back(keeping);
    ObjectData::deleteFiles(keeping);
  }

  std::vector<const TaggableData*> keptOnDeletion;

 private:
  explicit LocalTestObject(const QString& objectId) : TestObjectData(std::nullopt, objectId) {}
};

class WorldDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary home already exists at this point, as members are built before SetUp() runs.
    // The reset stops a manager made under an earlier test's home from being used here.
    SharedInstance<FileSystemManager>::reset();
    world->addObserver("test", observer);
  }
  // Runs before the temporary home is destroyed, so no manager that belongs to it is left for the
  // next test.
  void TearDown() override { SharedInstance<FileSystemManager>::reset(); }

  static QString objectsDir() {
    return FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects);
  }
  static QString objectFile(const QString& name) { return QDir(objectsDir()).filePath(name); }
  // A failed assertion here leaves just this helper; the test that called it still goes on.
  static void copyFixtures() {
    const QDir fixtures(fixturePath(QStringLiteral("world/objects")));
    for (const QString& name : fixtures.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(fixtures.filePath(name), objectFile(name))) << name.toStdString();
  }
  // Hidden entries are listed too, so a leftover whose name starts with a dot would show up in the
  // comparisons.
  static QStringList objectFiles() { return QDir(objectsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  void load() {
    // Loading expects its caller to hold the objects mutex, so the lock is taken around the call.
    world->objectsMutex().sync([this] { world->loadLocalObjects(&LocalTestObject::make); });
  }
  QStringList storedIds() const {
    QStringList ids;
    world->forEachObject(true,
                         [&ids](const std::shared_ptr<ObjectData>& object, bool&) { ids.append(object->objectId()); });
    // Sorted, so that the comparisons do not depend on the order of the walk.
    ids.sort();
    return ids;
  }
  // Writes the object's file but does not add the object to the world; tests do that themselves.
  std::shared_ptr<LocalTestObject> savedObject(const QString& objectId) {
    auto object = LocalTestObject::create(objectId);
    EXPECT_TRUE(object->saveToFile());
    return object;
  }
  // Counts from the start of the test, not since the last call, so tests compare with an earlier
  // count.
  size_t notifications() {
    drainMainQueue();
    return observer->calls().size();
  }
  // Asked from another thread, as the recursive lock lets its own holder in again.
  bool isLockFree() const {
    const auto tryLock = [this] {
      return world->objectsMutex().timedSection([] {}, QStringLiteral("busy"), std::chrono::milliseconds(200));
    };
    // Waiting for the answer keeps the calling thread where it is, with whatever lock it holds. If
    // that is the objects mutex, the other thread gives up after 200 ms and the result is false.
    return std::async(std::launch::async, tryLock).get();
  }

  // Declared first, so it is built before the world and destroyed after it.
  TemporaryHome _home;
  std::shared_ptr<WorldData> world = WorldData::create();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

}  // namespace

TEST_F(WorldDataTest, LoadingKeepsTheReadableObjectsOfItsKindAndSetsTheDamagedOneAside) {
  copyFixtures();
  LogCapture log;

  load();

  EXPECT_EQ(storedIds(), (QStringList{"OBJ-A", "OBJ-B"}));
  // The unreadable file is renamed with ".damaged" at the end and stays in the folder, while the
  // server kind's file keeps its name.
  EXPECT_EQ(objectFiles(), (QStringList{"OBJ-A.local.json", "OBJ-B.local.json", "OBJ-BROKEN.local.json.damaged",
                                        "OBJ-S.server.json"}));
  EXPECT_TRUE(log.lines().filter("OBJ-BROKEN.local.json").size() == 1) << log.lines().join("\n").toStdString();
  const auto painting = world->findObject("OBJ-A");
  ASSERT_NE(painting, nullptr);
  EXPECT_EQ(painting->parent(), world);
  EXPECT_TRUE(painting->isSyncWithFile()) << "a loaded object is not written again until it changes";
  EXPECT_EQ(painting->tagValue(TaggableData::descriptionKey), "Harbour at dusk");
  // Loading alone tells observers nothing, even though two objects came in.
  EXPECT_EQ(notifications(), 0u);
}

TEST_F(WorldDataTest, FilesThatDoNotHoldTheObjectTheirNameNamesAreSetAsideNotDeleted) {
  struct Case {
    const char* fileName;
    QByteArray content;
  };
  // The id inside must equal the one in the file name, so OBJ-2 in OBJ-1.local.json is refused. An
  // empty id, a missing one and an array at the top level are refused as well. In the last case
  // the empty id does match the name, yet the file is still set aside.
  const std::vector<Case> cases{
      {"OBJ-1.local.json", R"({"objectId":"OBJ-2","tags":{},"activators":{},"mediaEntries":{}})"},
      {"OBJ-3.local.json", R"({"objectId":"","tags":{},"activators":{},"mediaEntries":{}})"},
      {"OBJ-4.local.json", R"({"tags":{},"activators":{},"mediaEntries":{}})"},
      {"OBJ-5.local.json", R"([{"objectId":"OBJ-5"}])"},
      {".local.json", R"({"objectId":"","tags":{},"activators":{},"mediaEntries":{}})"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.fileName);
    const QString path = objectFile(testCase.fileName);
    ASSERT_TRUE(FileStore::writeAtomically(path, testCase.content));

    // Files set aside by earlier cases are still in the folder, so each further load also shows
    // that the ".damaged" names are not picked up again.
    load();

    EXPECT_TRUE(storedIds().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // The content must survive byte for byte, so that nothing the user had is lost by setting a
    // file aside.
    EXPECT_EQ(FileStore::read(path + ".damaged"), testCase.content);
  }
}

// Entries whose names promise an object file but that cannot be read as one are left as they are, each with a log
// line; the readable objects beside them load as usual.
TEST_F(WorldDataTest, EntriesThatCannotBeObjectFilesAreSkippedWithALogLine) {
  enum class Kind { directory, pipe, file };
  struct Case {
    const char* what;
    std::string rawName;
    Kind kind;
    QString logLine;
  };
  // The bytes FF and FE cannot occur in UTF-8. The log line shows them percent-encoded, as %FF%FE,
  // so the entry can still be identified.
  const std::vector<Case> cases{
      {"a directory", "OBJ-D.local.json", Kind::directory, "Skipped object file OBJ-D.local.json: not a regular file"},
      {"a named pipe", "OBJ-P.local.json", Kind::pipe, "Skipped object file OBJ-P.local.json: not a regular file"},
      {"a name that is not UTF-8", "OBJ-\xff\xfe.local.json", Kind::file,
       "Skipped object file OBJ-%FF%FE.local.json: its name is not UTF-8"},
  };
  copyFixtures();
  // Paths are joined as raw bytes, because a QString holds UTF-16 and is no faithful carrier for a
  // name that is not valid text.
  const std::string directory = QFile::encodeName(objectsDir()).toStdString();
  for (const auto& c : cases) {
    const std::string path = directory + "/" + c.rawName;
    switch (c.kind) {
      case Kind::directory: ASSERT_TRUE(std::filesystem::create_directory(path)) << c.what; break;
      // Opening a pipe for reading normally blocks until a writer appears, so a loader that opened
      // the entry before checking its type would hang here.
      case Kind::pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.what; break;
      case Kind::file: ASSERT_TRUE(std::ofstream(path) << R"({"objectId":"OBJ-X"})") << c.what; break;
    }
  }
  LogCapture log;

  load();

  EXPECT_EQ(storedIds(), (QStringList{"OBJ-A", "OBJ-B"}));
  for (const auto& c : cases) {
    EXPECT_TRUE(log.contains(c.logLine)) << c.what << "\n" << log.lines().join("\n").toStdString();
    // symlink_status() looks at the entry itself without opening it, so this works for the pipe
    // too and shows that the entry kept its name.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(directory + "/" + c.rawName))) << c.what;
  }
}

TEST_F(WorldDataTest, AnObjectsFolderThatCannotBeListedIsLoggedAndAMissingOneIsNot) {
  struct Case {
    const char* what;
    bool fileInItsPlace;
    bool logged;
  };
  const std::vector<Case> cases{{"no folder yet", false, false}, {"a file in its place", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Succeeds also when the folder is already gone, so the second case does not depend on what
    // the first one left.
    ASSERT_TRUE(QDir(objectsDir()).removeRecursively());
    if (c.fileInItsPlace) {
      // Puts a file at the folder's own path, so something exists there that cannot be listed.
      ASSERT_TRUE(FileStore::writeAtomically(objectsDir(), "not a folder"));
    }
    LogCapture log;

    load();

    EXPECT_TRUE(storedIds().isEmpty());
    EXPECT_EQ(log.lines().filter("Cannot list the objects folder").size(), c.logged ? 1 : 0)
        << log.lines().join("\n").toStdString();
  }
}

TEST_F(WorldDataTest, LoadingAgainReplacesWhatTheWorldHeld) {
  copyFixtures();
  // Held in memory but not saved, so reading the folder anew has to drop it.
  world->addObject(LocalTestObject::create("ADDED"));

  load();
  // The second load replaces the objects of the first. The file checked below must still be there,
  // so objects dropped by a reload do not take their files with them.
  load();

  EXPECT_EQ(storedIds(), (QStringList{"OBJ-A", "OBJ-B"}));
  EXPECT_TRUE(QFile::exists(objectFile("OBJ-A.local.json")));
}

TEST_F(WorldDataTest, ObjectsAreFoundByIdAndByPath) {
  const auto object = LocalTestObject::create("OBJ-1");
  world->addObject(object);
  // Not added to the world, so it can be neither found nor given a path below.
  const auto stranger = LocalTestObject::create("OBJ-2");

  EXPECT_EQ(world->findObject("OBJ-1"), object);
  EXPECT_EQ(world->findObject("OBJ-2"), nullptr);
  EXPECT_EQ(world->child("object:OBJ-1"), object);
  // In turn: an unknown id, an empty id, an id without its prefix, a child that belongs to an
  // object and not to the world, and a wrong prefix.
  for (const QString component : {"object:OBJ-2", "object:", "OBJ-1", "media", "group:OBJ-1"})
    EXPECT_EQ(world->child(component), nullptr) << component.toStdString();
  EXPECT_EQ(world->childPathComponents(*object), "object:OBJ-1");
  EXPECT_EQ(world->childPathComponents(*stranger), std::nullopt);
  // The path runs from the world down to the container, and resolving it leads back to the same
  // instance.
  EXPECT_EQ(object->mediaContainer()->path(*world), (QStringList{"object:OBJ-1", "media"}));
  EXPECT_EQ(world->resolve({"object:OBJ-1", "media"}), object->mediaContainer());
}

TEST_F(WorldDataTest, AddingReplacesAnotherInstanceOfTheIdAndAnnouncesItOnceTheLockIsFree) {
  const auto first = savedObject("OBJ-1");
  bool lockFreeWhenHeard = false;
  // Tries the lock at the moment the observer hears of the change, so an announcement made while
  // the lock is held would leave the flag false.
  observer->onChange = [&](const std::shared_ptr<Observable>&) { lockFreeWhenHeard = isLockFree(); };

  world->addObject(first);
  EXPECT_EQ(notifications(), 1u);
  EXPECT_TRUE(lockFreeWhenHeard);

  world->addObject(first);
  EXPECT_EQ(notifications(), 1u) << "the stored instance again changes nothing";
  // Adding the stored instance again must not count as replacing it, or it would be asked to
  // delete its own files.
  EXPECT_TRUE(first->keptOnDeletion.empty());

  const auto second = LocalTestObject::create("OBJ-1");
  world->addObject(second);
  EXPECT_EQ(notifications(), 2u);
  EXPECT_EQ(world->findObject("OBJ-1"), second);
  EXPECT_EQ(second->parent(), world);
  // The replaced instance is asked to delete its files but to keep those of its successor. Both
  // have the id OBJ-1 and so the same file name; without that exception, the file would be gone
  // before the successor was saved.
  EXPECT_EQ(first->keptOnDeletion, (std::vector<const TaggableData*>{second.get()}));
  EXPECT_TRUE(QFile::exists(objectFile("OBJ-1.local.json"))) << "the file stays until the new instance is saved";
}

TEST_F(WorldDataTest, RemovingDeletesTheObjectsFiles) {
  const auto object = savedObject("OBJ-1");
  world->addObject(object);
  world->addObject(savedObject("OBJ-2"));
  // Drains the notifications of both additions, so that the counts below reflect the removals
  // alone.
  const size_t before = notifications();

  EXPECT_FALSE(world->removeObject("OBJ-3"));
  EXPECT_EQ(notifications(), before);

  EXPECT_TRUE(world->removeObject("OBJ-1"));
  EXPECT_EQ(notifications(), before + 1);
  EXPECT_EQ(world->findObject("OBJ-1"), nullptr);
  // Null, as no successor needs the files; they are deleted with the object.
  EXPECT_EQ(object->keptOnDeletion, (std::vector<const TaggableData*>{nullptr}));
  EXPECT_EQ(objectFiles(), QStringList{"OBJ-2.local.json"});

  // Needs the lock held by the caller, deletes the files of what remains and sends no notification
  // of its own.
  world->objectsMutex().sync([this] { world->removeAllObjects(); });
  EXPECT_TRUE(storedIds().isEmpty());
  EXPECT_TRUE(objectFiles().isEmpty());
  EXPECT_EQ(notifications(), before + 1) << "whoever empties the world announces it";
}

TEST_F(WorldDataTest, WalkRunsItsBodyOnASnapshotWithoutTheLock) {
  for (const QString id : {"OBJ-1", "OBJ-2", "OBJ-3"}) world->addObject(LocalTestObject::create(id));
  QStringList visited;
  bool lockAlwaysFree = true;

  // The body changes the world while the walk is under way: during OBJ-1 it removes OBJ-2 and adds
  // OBJ-4. The list was fixed at the start, so OBJ-4 is not visited, and each object is checked
  // for still being there before its turn, so OBJ-2 is skipped.
  world->forEachObject(false, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    visited.append(object->objectId());
    lockAlwaysFree = lockAlwaysFree && isLockFree();
    if (object->objectId() == "OBJ-1") {
      world->removeObject("OBJ-2");
      world->addObject(LocalTestObject::create("OBJ-4"));
    }
  });

  EXPECT_EQ(visited, (QStringList{"OBJ-1", "OBJ-3"})) << "removed before its turn: skipped; added: not visited";
  EXPECT_TRUE(lockAlwaysFree);

  int calls = 0;
  // Setting the flag ends the walk after the current object: three objects are stored by now, yet
  // the body runs once.
  world->forEachObject(false, [&calls](const std::shared_ptr<ObjectData>&, bool& stop) {
    ++calls;
    stop = true;
  });
  EXPECT_EQ(calls, 1);
}

TEST_F(WorldDataTest, WorldMadeFromObjectsIsTheirParent) {
  const auto object = LocalTestObject::create("OBJ-1");
  // The objects come in through create() and not through addObject(), so the parent link has to be
  // set there too.
  const auto made = WorldData::create({{"OBJ-1", object}});

  EXPECT_EQ(object->parent(), made);
  EXPECT_EQ(made->findObject("OBJ-1"), object);
}

// Whoever builds something from the objects follows the journal and takes in only the objects it names; a change it
// cannot name to an object makes them start from all of them.
TEST_F(WorldDataTest, TheJournalNamesTheObjectsThatChangedAndAWholeChangeNamesAll) {
  const auto first = LocalTestObject::create("OBJ-1");
  const auto second = LocalTestObject::create("OBJ-2");
  struct Case {
    const char* name;
    std::function<void()> change;
    // Absent: every object may have changed.
    std::optional<QStringList> named;
  };
  // The cases run in order on one world and build on each other: the first stores OBJ-1, which the
  // tag and child cases then change, and the removal needs it still there. Moving a case can
  // therefore change what others expect.
  const std::vector<Case> cases{
      {"storing", [&] { world->addObject(first); }, QStringList{"OBJ-1"}},
      {"storing the same instance again", [&] { world->addObject(first); }, QStringList{}},
      {"a tag of a stored object", [&] { first->setTagValue("Comment", "By the gate"); }, QStringList{"OBJ-1"}},
      {"a child of a stored object", [&] { first->mediaContainer()->markChanged(false, true); },
       QStringList{"OBJ-1"}},
      {"two objects, each once", [&] {
         // Three changes, but two names: OBJ-2 is both stored and tagged and must still be named
         // once.
         world->addObject(second);
         first->setTagValue("Comment", "By the wall");
         second->setTagValue("Comment", "By the tower");
       }, QStringList{"OBJ-1", "OBJ-2"}},
      {"looking up, found or not", [&] {
         // A lookup changes nothing, so neither the id found nor the missing one may appear in the
         // journal.
         world->findObject("OBJ-1");
         world->findObject("OBJ-9");
       }, QStringList{}},
      {"another instance of an id", [&] { world->addObject(LocalTestObject::create("OBJ-2")); },
       QStringList{"OBJ-2"}},
      {"removing", [&] { world->removeObject("OBJ-1"); }, QStringList{"OBJ-1"}},
      {"a change of the world's own", [&] { world->markChanged(false, true); }, std::nullopt},
      {"reading the objects anew", [&] { load(); }, std::nullopt},
      {"emptying it", [&] { world->objectsMutex().sync([&] { world->removeAllObjects(); }); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken just before the change, so the names collected are those of this case and not of
    // earlier ones.
    const qint64 before = world->objectChanges().position();
    c.change();
    QStringList named;
    // Returns false if the journal cannot name what changed; the caller then has to start from all
    // objects. An empty list with true means that nothing changed.
    const bool followed =
        world->objectChanges().forEachSince(before, [&named](const QString& objectId) { named.append(objectId); });
    named.sort();
    EXPECT_EQ(followed, c.named.has_value());
    EXPECT_EQ(named, c.named.value_or(QStringList())) << "a whole change names none";
  }
}

// A world made anew (a relaunch) is followed from its start: a position taken from the old one tells nothing of it.
TEST_F(WorldDataTest, APositionInAnotherWorldsJournalCountsAsBeforeEverything) {
  // Neither world has recorded a change. If positions simply counted from zero, the two would be
  // equal and the new journal would wrongly report that nothing happened, so a position must
  // belong to its own journal.
  const qint64 inOld = world->objectChanges().position();
  const auto made = WorldData::create();
  EXPECT_FALSE(made->objectChanges().forEachSince(inOld, [](const QString&) {}));
}

TEST_F(WorldDataTest, LookupsAreRecordedWhileARecordLivesAndInTheRecordsAroundIt) {
  world->addObject(LocalTestObject::create("OBJ-1"));
  // Looked up before a record exists, so OBJ-0 must be missing from the outer set at the end.
  world->findObject("OBJ-0");
  ObjectLookupRecord outer;
  world->findObject("OBJ-1");
  {
    // Lives until the end of this block. While both records exist, a lookup goes into each of
    // them, so OBJ-9 also appears in the outer one.
    ObjectLookupRecord inner;
    world->findObject("OBJ-9");
    EXPECT_EQ(inner.objectIds(), QSet<QString>{"OBJ-9"}) << "an object not there counts as well";
  }
  // With the inner record gone, the outer one goes on recording; OBJ-1 was in it already and is
  // held once, as the ids form a set.
  world->findObject("OBJ-1");
  EXPECT_EQ(outer.objectIds(), (QSet<QString>{"OBJ-1", "OBJ-9"}));
}

}  // namespace world_data_test
