/*
 * Checks how the shared server world is loaded from disk, saved back, addressed by path and
 * changed by messages. Loading reads the server's object files and a cache of the groups; saving
 * writes the objects that are out of sync with their files, and the group cache. Messages arrive
 * as a command, a path and a JSON text, and are either applied, with observers told, or refused
 * with an exception that leaves the world unchanged. The tests work on real files in the
 * directories given by the file system manager. World, server link and file manager are singletons
 * that the fixture resets.
 */
#include "model/WorldServerData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerData.h"
#include "model/ObjectServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace world_server_data_test {

namespace {

class WorldServerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Discards a file manager left by earlier code, so that directories are worked out anew for
    // this test. The observer is added here, and what it records counts from this point on.
    SharedInstance<FileSystemManager>::reset();
    world->addObserver("test", observer);
  }
  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<ServerCommunicationManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  static QString directory(FileSystemManager::FileType type) {
    return FileSystemManager::shared()->directoryPath(type);
  }
  static QString objectFile(const QString& name) {
    return QDir(directory(FileSystemManager::FileType::objects)).filePath(name);
  }
  // The default is the cache name used outside sandbox mode; the save test passes the name for
  // each mode itself.
  static QString cacheFile(const QString& name = QStringLiteral("ServerGroups.json")) {
    return QDir(directory(FileSystemManager::FileType::temp)).filePath(name);
  }
  static QString dataFile(const QString& name) {
    return QDir(directory(FileSystemManager::FileType::data)).filePath(name);
  }
  // A fatal assertion leaves only this helper, not the test that called it, so a failed write is
  // reported but the test goes on. It also needs a function that returns void.
  static void writeFile(const QString& path, const QByteArray& data) {
    ASSERT_TRUE(FileStore::writeAtomically(path, data));
  }
  static void copyFixtures() {
    const QDir fixtures(fixturePath(QStringLiteral("world/objects")));
    for (const QString& name : fixtures.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(fixtures.filePath(name), objectFile(name))) << name.toStdString();
  }
  // The license id "L1" and revision 3 are the same for each group; only the id and the confirmed
  // flag vary.
  static QByteArray groupJson(const QString& groupId, bool confirmed) {
    return QStringLiteral(R"({"groupId":"%1","tags":{},"creationTime":null,"rank":null,"serverRevision":3,)"
                          R"("isGroupConfirmed":%2,"confirmedLicenseId":"L1"})")
        .arg(groupId, confirmed ? "true" : "false")
        .toUtf8();
  }
  // Decodes as if the JSON came from a file, unlike applyMessage(), and does not add the object to
  // the world. The result counts as out of sync with its file until a test says otherwise.
  static std::shared_ptr<ObjectServerData> serverObject(const QJsonObject& json) {
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::file());
    return object;
  }
  // Names all the keys of an object, with null for an unset time or rank. The revision 4 is there
  // so that a test can see whether it is taken over or dropped.
  static QJsonObject objectJson(const QString& objectId, const QJsonObject& entries = {}) {
    return {{"objectId", objectId},  {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
            {"tags", QJsonObject{}}, {"activators", QJsonObject{}},  {"mediaEntries", entries},
            {"serverRevision", 4}};
  }
  static std::shared_ptr<CodableTextMessage> message(const QString& command, const QString& params,
                                                     const QByteArray& text) {
    return CodableTextMessage::create(command, params, QString::fromUtf8(text));
  }
  // Drains the main queue first, as observers are called through it. The count runs from SetUp()
  // on and is never set back, so a test that causes earlier notifications has to compare with a
  // count taken before.
  size_t notifications() {
    drainMainQueue();
    return observer->calls().size();
  }

  // Declared first, and so constructed before the world and destroyed after the members that
  // follow.
  TemporaryHome _home;
  std::shared_ptr<WorldServerData> world = WorldServerData::shared();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

}  // namespace

TEST_F(WorldServerDataTest, LoadReadsTheServerObjectsAndTheGroupCache) {
  copyFixtures();
  // The first key differs from its group's id, to show that groups are found by the key of the
  // cache and not by "museum".
  writeFile(cacheFile(),
            "{\"cached-museum\":" + groupJson("museum", true) + ",\"zoo\":" + groupJson("zoo", false) + "}");

  world->load();

  QStringList ids;
  world->forEachObject(true,
                       [&ids](const std::shared_ptr<ObjectData>& object, bool&) { ids.append(object->objectId()); });
  EXPECT_EQ(ids, QStringList{"OBJ-S"});
  const auto townHall = std::dynamic_pointer_cast<ObjectServerData>(world->findObject("OBJ-S"));
  ASSERT_NE(townHall, nullptr);
  EXPECT_EQ(townHall->serverRevision(), 7);
  // An object just read matches its file, so the next save has no reason to write it again.
  EXPECT_TRUE(townHall->isSyncWithFile());
  EXPECT_EQ(townHall->parent(), world);
  EXPECT_TRUE(QFile::exists(objectFile("OBJ-BROKEN.local.json"))) << "the other kind's files are not the server's";

  const auto museum = (*world->groups())["cached-museum"];
  ASSERT_NE(museum, nullptr);
  EXPECT_EQ(museum->groupId(), "museum");
  EXPECT_TRUE(museum->isGroupConfirmed);
  EXPECT_EQ(museum->confirmedLicenseId, "L1");
  EXPECT_EQ(museum->parent(), world->groups());
  EXPECT_EQ(world->groups()->data().size(), 2u);
  // Loading fills the world silently; observers are not told of the objects and groups read.
  EXPECT_EQ(notifications(), 0u);
}

// A cache that cannot be read at all is set aside; one read in part keeps the readable groups in use and
// its original beside it, through the save that writes those groups.
TEST_F(WorldServerDataTest, AGroupCacheThatCannotBeReadWhollyIsKeptAside) {
  struct Case {
    const char* name;
    QByteArray cache;
    QStringList groupIds;
    // True if the cache is valid JSON with a dictionary at the top and only some of its content is
    // unreadable. It decides whether the cache file stays in place and whether the log mentions a
    // partial read.
    bool readInPart;
  };
  // The second content flag has an id and nothing else, while the first is complete. The damage
  // sits deep inside a group that is otherwise readable.
  const QByteArray brokenFlag =
      R"({"groupId":"zoo","tags":{},"creationTime":null,"contentFlagList":[{"id":"kids","description":"Kids",)"
      R"("defaultFilter":"exclude","isInternal":false,"isCommercial":false},{"id":"scary"}],"serverRevision":3,)"
      R"("isGroupConfirmed":true})";
  // The confirmed flag is a string where a boolean is expected.
  const QByteArray unreadableSubscription =
      R"({"groupId":"zoo","tags":{},"creationTime":null,"serverRevision":3,"isGroupConfirmed":"yes"})";
  const std::vector<Case> cases{
      {"not JSON", "{\"museum\":", {}, false},
      {"not a dictionary", "[" + groupJson("museum", true) + "]", {}, false},
      {"one entry without an id", "{\"museum\":" + groupJson("museum", true) + ",\"zoo\":{\"tags\":{}}}", {"museum"},
       true},
      {"one entry that is no group", "{\"museum\":" + groupJson("museum", true) + ",\"zoo\":17}", {"museum"}, true},
      {"a content flag that cannot be read", "{\"zoo\":" + brokenFlag + "}", {"zoo"}, true},
      {"a subscription that cannot be read", "{\"zoo\":" + unreadableSubscription + "}", {"zoo"}, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Without this, the copy set aside by the previous row could pass for this row's.
    QFile::remove(cacheFile() + ".damaged");
    writeFile(cacheFile(), testCase.cache);
    // A new capture for each row, so that the count below covers this row's load alone.
    const LogCapture log;

    world->load();

    QStringList groupIds;
    world->groups()->forEach([&groupIds](const auto& group) { groupIds.append(group->groupId()); });
    // The same world serves all rows, so a load also has to replace the groups of the row before:
    // {"museum"} gives way to {"zoo"}.
    EXPECT_EQ(groupIds, testCase.groupIds);
    EXPECT_EQ(FileStore::read(cacheFile() + ".damaged"), testCase.cache);
    // A wholly unreadable cache is moved away, so its own name is free again. One read in part is
    // copied, and the file stays.
    EXPECT_EQ(QFile::exists(cacheFile()), testCase.readInPart);
    EXPECT_EQ(log.lines().filter("File ServerGroups.json read in part (").size(), testCase.readInPart ? 1 : 0);
    // This save rewrites the cache with the readable groups only. From then on the copy set aside
    // is the only place that still holds the unreadable part.
    world->save();
    EXPECT_EQ(FileStore::read(cacheFile() + ".damaged"), testCase.cache) << "the save keeps the original";
  }
  // Looks at the last row's group, whose subscription was unreadable.
  ASSERT_NE((*world->groups())["zoo"], nullptr);
  EXPECT_EQ((*world->groups())["zoo"]->serverRevision, 3) << "the readable part of the group stays in use";
}

TEST_F(WorldServerDataTest, WithoutACacheTheGroupsStayAsTheyWere) {
  const auto groups = world->groups();

  world->load();

  // Compares pointers: without a cache, load() must not swap in a new empty collection, which
  // would cut off anyone holding the old one.
  EXPECT_EQ(world->groups(), groups);
  EXPECT_TRUE(groups->data().empty());
}

TEST_F(WorldServerDataTest, SaveWritesTheCacheOfTheModeAndTheObjectsOutOfSync) {
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox ? "sandbox" : "production");
    // The mode has to be set before the server link is recreated, since the link takes its cache
    // name from it.
    SettingsManager::shared()->setSandboxModeEnabled(sandbox);
    ServerCommunicationManager::recreateShared();  // the server link names the cache of its mode
    const QString cacheName = sandbox ? "ServerGroupsTest.json" : "ServerGroups.json";
    const QString otherCacheName = sandbox ? "ServerGroups.json" : "ServerGroupsTest.json";
    auto group = UserGroupServerData::initWithGroupId("museum");
    group->isGroupConfirmed = true;
    world->setGroups(WorldServerData::Groups::create({{"museum", group}}));
    const auto changed = serverObject(objectJson("OBJ-CHANGED"));
    const auto unchanged = serverObject(objectJson("OBJ-UNCHANGED"));
    // Marked as in sync although no file exists, so a file appearing for it would prove that
    // save() ignores the mark.
    unchanged->setSyncWithFile(true);
    world->addObject(changed);
    world->addObject(unchanged);

    world->save();

    EXPECT_TRUE(QFile::exists(objectFile("OBJ-CHANGED.server.json")));
    EXPECT_FALSE(QFile::exists(objectFile("OBJ-UNCHANGED.server.json")));
    EXPECT_TRUE(changed->isSyncWithFile());
    // Empties the groups in memory, so that the "museum" found after load() can only come from the
    // cache.
    world->setGroups(WorldServerData::Groups::create());
    world->load();
    EXPECT_TRUE(QFile::exists(cacheFile(cacheName)));
    EXPECT_FALSE(QFile::exists(cacheFile(otherCacheName)));
    const auto reloaded = (*world->groups())["museum"];
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(reloaded->isGroupConfirmed) << "the subscription survives the cache";
    EXPECT_NE(world->findObject("OBJ-CHANGED"), nullptr);
    // Both modes use the same directory. If the first pass left ServerGroups.json behind, the
    // second would find it and fail its check that the other mode's cache is missing.
    QFile::remove(cacheFile(cacheName));
    QFile::remove(objectFile("OBJ-CHANGED.server.json"));
  }
}

TEST_F(WorldServerDataTest, PathsNameGroupsByTheirKeyAndObjectsByTheirId) {
  const auto group = UserGroupServerData::initWithGroupId("museum");
  world->setGroups(WorldServerData::Groups::create({{"cached-museum", group}}));
  const auto object = serverObject(objectJson("OBJ-1"));
  world->addObject(object);

  EXPECT_EQ(world->child("group:cached-museum"), group);
  EXPECT_EQ(world->child("object:OBJ-1"), object);
  // In turn: a group's id where its key is needed, no key at all, a group's key under the wrong
  // prefix, and a key without a prefix.
  for (const QString component : {"group:museum", "group:", "object:cached-museum", "cached-museum"})
    EXPECT_EQ(world->child(component), nullptr) << component.toStdString();
  EXPECT_EQ(world->childPathComponents(*group), "group:cached-museum");
  EXPECT_EQ(world->childPathComponents(*object), "object:OBJ-1");
  // This group's id equals the key in use, but the world does not hold this group, so it has no
  // path.
  EXPECT_EQ(world->childPathComponents(*UserGroupServerData::initWithGroupId("cached-museum")), std::nullopt);
  // The path runs from the world down to the part, one component for each level.
  EXPECT_EQ(object->mediaContainer()->path(*world), (QStringList{"object:OBJ-1", "media"}));
}

TEST_F(WorldServerDataTest, AcceptedNewObjectIsAddedAndWrittenWithTheNextSave) {
  LogCapture log;
  const QJsonObject json = objectJson("OBJ-NEW");

  world->applyMessage(message("addNew", "object:OBJ-NEW", QJsonDocument(json).toJson()));

  const auto added = std::dynamic_pointer_cast<ObjectServerData>(world->findObject("OBJ-NEW"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->parent(), world);
  // The JSON does say 4. A message is decoded differently from a file, and the number in it is not
  // taken over.
  EXPECT_EQ(added->serverRevision(), 0) << "a message carries no revision";
  // Being out of sync is what makes the next save write the new object.
  EXPECT_FALSE(added->isSyncWithFile());
  EXPECT_EQ(notifications(), 1u);
  EXPECT_TRUE(log.contains("Received command 'Add New' for ID object:OBJ-NEW"));
}

TEST_F(WorldServerDataTest, AcceptedNewObjectReplacesTheHeldOneAndDropsTheFilesItNoLongerUses) {
  const auto entry = [](const QString& mediaId, const QString& textFileId) {
    return QJsonObject{{"mediaId", mediaId},
                       {"textFileId", textFileId},
                       {"tags", QJsonObject{}},
                       {"creationTime", QJsonValue()},
                       {"serverRevision", 1}};
  };
  const QJsonObject kept = entry("M1", "T1");
  const QJsonObject dropped = entry("M2", "T2");
  // The held object uses text files T1 and T2. The message below brings the same id with entry M1
  // alone, which leaves T2 without a user.
  const auto held = serverObject(objectJson("OBJ-1", {{"M1", kept}, {"M2", dropped}}));
  world->addObject(held);
  writeFile(dataFile("T1.txt"), "kept");
  writeFile(dataFile("T2.txt"), "dropped");

  world->applyMessage(message("addNew", "object:OBJ-1", QJsonDocument(objectJson("OBJ-1", {{"M1", kept}})).toJson()));

  const auto replacement = world->findObject("OBJ-1");
  EXPECT_NE(replacement, held);
  EXPECT_NE(replacement->mediaContainer()->mediaEntry("M1"), nullptr);
  EXPECT_TRUE(QFile::exists(dataFile("T2.txt"))) << "the held object's file on disk names it";
  // Only once the replacement is on disk does the unused file go. Deleting T2 when the message
  // arrives would leave a stored object pointing at a missing file if the program ended before the
  // save.
  ASSERT_TRUE(replacement->saveToFile());
  EXPECT_TRUE(QFile::exists(dataFile("T1.txt")));
  EXPECT_FALSE(QFile::exists(dataFile("T2.txt")));
}

TEST_F(WorldServerDataTest, MessagesTheWorldCannotApplyAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::shared_ptr<CodableTextMessage> message;
    // Left empty where the log is not checked.
    QString logLine;
  };
  // The rows fail at different stages: a command or path that does not fit, text that does not
  // parse, an object without its id, and an id unfit for a file name. In the last row the path is
  // harmless, so the id has to be checked in the decoded object itself.
  const std::vector<Case> cases{
      {"tags of the world", message("setTags", "", R"({"Description":"x"})"), {}},
      {"removal of something that is no object", message("remove", "group:OBJ-1", ""), {}},
      {"text that is no JSON", message("addNew", "object:OBJ-2", "{\"objectId\":"),
       "Error: Parsing command 'Add New': Data corrupted!"},
      {"object without an id", message("addNew", "object:OBJ-2", R"({"tags":{},"activators":{},"mediaEntries":{}})"),
       "Error: Parsing command 'Add New': key 'objectId' not found: No value associated with key 'objectId'."},
      {"id that cannot name a file",
       message("addNew", "object:x", R"({"objectId":"../x","tags":{},"activators":{},"mediaEntries":{}})"), {}},
  };
  const auto held = serverObject(objectJson("OBJ-1"));
  world->addObject(held);
  // Taken after the queue is drained, so the notification for adding the held object is not
  // mistaken for one from a refused message.
  const size_t before = notifications();
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    LogCapture log;

    EXPECT_THROW(world->applyMessage(testCase.message), MessageApplicationError);

    // The very same instance has to remain, not an equal copy decoded anew.
    EXPECT_EQ(world->findObject("OBJ-1"), held);
    EXPECT_EQ(world->findObject("OBJ-2"), nullptr);
    EXPECT_EQ(world->findObject("../x"), nullptr);
    EXPECT_EQ(notifications(), before);
    if (!testCase.logLine.isEmpty()) {
      EXPECT_TRUE(log.contains(testCase.logLine)) << log.lines().join("\n").toStdString();
    }
  }
}

TEST_F(WorldServerDataTest, AnAcceptedRemovalTakesTheObjectOutAndOneAlreadyGoneCountsAsDone) {
  world->addObject(serverObject(objectJson("OBJ-1")));
  const size_t before = notifications();

  EXPECT_NO_THROW(world->applyMessage(message("remove", "object:OBJ-1", "")));
  EXPECT_EQ(world->findObject("OBJ-1"), nullptr);
  EXPECT_GT(notifications(), before);

  // The object is gone by now. Removal asks for a state that is already reached, so repeating the
  // message must not throw.
  EXPECT_NO_THROW(world->applyMessage(message("remove", "object:OBJ-1", "")));
}

}  // namespace world_server_data_test
