/*
 * Tests the media container of a local object that is linked to the container of the server object
 * with the same id. Linking gives the server's entries local copies; removing such an entry leaves
 * a null marker, which is published as a remove command and goes once the server has committed it.
 * The fixture registers both objects in the shared worlds, links them and then collects outgoing
 * messages in a list, so that a test can play the server by setting a message's commit state. What
 * may be added or removed depends on the signed-in user's rights, which live in shared settings
 * and are cleared after each test.
 */
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/ActivatorData.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaContainerServerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/ObjectServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace media_container_local_data_test {

namespace {

using MediaType = MediaEntryData::MediaType;

// One of the user's own objects in its simplest form: a local media container and plain activators.
class OwnObject : public ObjectData {
 public:
  static std::shared_ptr<OwnObject> create(QString objectId) {
    // The constructor is private, so std::make_shared cannot reach it. Linking the children is a
    // step of its own because a shared pointer to the object does not exist yet while the
    // constructor runs.
    std::shared_ptr<OwnObject> object(new OwnObject(std::move(objectId)));
    object->linkChildren();
    return object;
  }

  std::optional<QString> fileExtension() const override { return QStringLiteral("test.json"); }
  std::shared_ptr<MediaContainerLocalData> media() const {
    // The cast is unchecked. It holds because the constructor and makeMediaContainer both create a
    // MediaContainerLocalData, and it must be revisited if either changes.
    return std::static_pointer_cast<MediaContainerLocalData>(mediaContainer());
  }
  void setOwnTag(const QString& key, const QString& value) { mutableTags()[key] = value; }

 protected:
  std::shared_ptr<ActivatorData> makeActivator() const override { return ActivatorData::create(); }
  std::shared_ptr<MediaContainerData> makeMediaContainer() const override { return MediaContainerLocalData::create(); }

 private:
  explicit OwnObject(QString objectId)
      : ObjectData(MediaContainerLocalData::create(), std::nullopt, std::move(objectId)) {}
};

// One emitted message with the path it was addressed to. The message is null if it was not a
// CodableTextMessage, as the emitter fills it by a dynamic cast.
struct Sent {
  QStringList path;
  std::shared_ptr<CodableTextMessage> message;
};

QString dataFile(const QString& name, const QString& extension) {
  return *FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, extension);
}

void writeFile(const QString& path) {
  QFile file(path);
  // A failure here ends only this helper, not the calling test, though the test is still marked as
  // failed.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("audio");
}

// A local copy of the server object "OBJ-1", whose media hold the server entries "S-1" and "S-2". The signed-in
// user holds the rights of the object's group.
class MediaContainerLocalDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<ServerCommunicationManager>::reset();
    signIn({QStringLiteral("extend"), QStringLiteral("remove")});
    // This tag puts the object into the group G-1, and through it the group rights given to the
    // user by signIn apply to the object's media.
    object->setOwnTag(QStringLiteral("UserGroupId"), group);
    // The server entries have to be in place before the containers are linked below, since linking
    // copies what the server holds at that moment.
    serverMedia()->addMediaEntry(
        MediaEntryServerData::create(QStringLiteral("S-1"), std::nullopt, QStringLiteral("F-1")));
    serverMedia()->addMediaEntry(MediaEntryServerData::create(QStringLiteral("S-2")));
    writeFile(dataFile(QStringLiteral("F-1"), QStringLiteral("m4a")));
    // An object needs its place in the world to have a path, and without a path its changes cannot
    // be sent.
    WorldServerData::shared()->addObject(serverObject);
    WorldLocalData::shared()->addObject(object);
    object->setMaster(serverObject);
    media()->setMaster(serverMedia());
    // With the master set, this call fills the local table with one copy per server entry.
    media()->dropSyncedValues(ChangeScope::all, serverMedia());
    // Drained before the observer joins, so that notifications caused by the set-up are not
    // counted by the tests.
    drainMainQueue();
    object->addObserver(QStringLiteral("test"), observer);
  }

  void TearDown() override {
    // The worlds and the settings are shared by all tests in the process, so the objects and the
    // user must be taken out again or the next test would start with them.
    WorldLocalData::shared()->removeObject(object->objectId());
    WorldServerData::shared()->removeObject(serverObject->objectId());
    SettingsManager::shared()->userData()->clear();
    SharedInstance<ServerCommunicationManager>::reset();
  }

  // Replaces the user's group rights as a whole. An empty set therefore means signed in, but
  // without any right in G-1.
  static void signIn(const QSet<QString>& groupRights) {
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(userId);
    user->setGroupRights({{group, UserData::RightData(groupRights)}});
  }

  std::shared_ptr<MediaContainerLocalData> media() const { return object->media(); }
  std::shared_ptr<MediaContainerData> serverMedia() const { return serverObject->mediaContainer(); }
  std::shared_ptr<MediaEntryLocalData> localEntry(const QString& mediaId) const {
    // Null for an unknown id, for a marker and for an entry of another class alike; holdsMarker
    // tells the marker apart.
    return std::dynamic_pointer_cast<MediaEntryLocalData>(media()->mediaEntry(mediaId));
  }
  bool holdsMarker(const QString& mediaId) const {
    const auto& entries = media()->mediaEntryTable();
    const auto found = entries.find(mediaId);
    // The key must be present with a null entry. mediaEntry cannot answer this, as it gives null
    // for an absent id too.
    return found != entries.end() && !found->second;
  }
  // A new entry with its own recording file.
  std::shared_ptr<MediaEntryLocalData> newEntryWithFile(const QString& fileId) {
    writeFile(dataFile(fileId, QStringLiteral("m4a")));
    return MediaEntryLocalData::initNew(MediaType::speak, fileId, std::nullopt);
  }

  // Accepts every message and reports it as sent but leaves its commit state alone, so nothing
  // counts as answered until a test sets that state.
  ServerChangeSenderProtocol::Emit emitMessage = [this](const QStringList& path,
                                                        const std::shared_ptr<OutgoingMessageProtocol>& message) {
    sent.push_back({path, std::dynamic_pointer_cast<CodableTextMessage>(message)});
    return true;
  };

  static inline const QString userId = QStringLiteral("U-1");
  static inline const QString group = QStringLiteral("G-1");
  // Both sides carry the same object id, as a local copy and its server original do.
  std::shared_ptr<ObjectServerData> serverObject = ObjectServerData::create(QStringLiteral("OBJ-1"));
  std::shared_ptr<OwnObject> object = OwnObject::create(QStringLiteral("OBJ-1"));
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::vector<Sent> sent;
};

TEST_F(MediaContainerLocalDataTest, LinkingGivesEveryServerEntryALocalCopy) {
  for (const auto& mediaId : {QStringLiteral("S-1"), QStringLiteral("S-2")}) {
    SCOPED_TRACE(mediaId.toStdString());
    const auto copy = localEntry(mediaId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->master(), serverMedia()->mediaEntry(mediaId));
    EXPECT_EQ(copy->parent(), media());
    // A fresh copy stores nothing of its own: no tags and no file id. The "F-1" it reports below
    // is read through from its master, which is also why there is nothing to commit.
    EXPECT_TRUE(copy->tags().empty());
    EXPECT_FALSE(copy->ownFileId());
  }
  EXPECT_EQ(localEntry(QStringLiteral("S-1"))->fileId(), "F-1");
  EXPECT_FALSE(media()->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(MediaContainerLocalDataTest, AddingNeedsASignedInUserWithTheRightToExtend) {
  struct Case {
    const char* name;
    std::optional<QString> user;
    QSet<QString> groupRights;
    bool parentHeldAndOwn;
    bool added;
    std::optional<QString> isForeign;
  };
  // "asOwn" does not allow adding by itself; it only decides whether an entry added with "extend"
  // goes without the foreign mark. In the last case the user has no group rights, and adding
  // succeeds because the user created the parent soundtrack.
  const std::vector<Case> cases{
      {"nobody signed in", std::nullopt, {"extend", "asOwn"}, false, false, std::nullopt},
      {"no right to extend", userId, {"asOwn"}, false, false, std::nullopt},
      {"extend, not as own", userId, {"extend"}, false, true, "true"},
      {"extend as own", userId, {"extend", "asOwn"}, false, true, std::nullopt},
      {"the parent soundtrack's rights", userId, {}, true, true, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(testCase.user);
    user->setGroupRights({{group, UserData::RightData(testCase.groupRights)}});
    std::optional<QString> parentId;
    if (testCase.parentHeldAndOwn) {
      const auto parent = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);
      // The creator tag makes this entry the user's own. It is put in with addMediaEntry, since
      // addNewMediaEntry would ask for a right that the user lacks in this case.
      parent->setTagValue(TaggableData::creatorIdKey, userId);
      media()->addMediaEntry(parent);
      parentId = parent->mediaId();
    }
    const auto entry = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);
    const auto tagsBefore = entry->tags();

    EXPECT_EQ(media()->addNewMediaEntry(entry, parentId), testCase.added);

    if (!testCase.added) {
      EXPECT_FALSE(media()->mediaEntry(entry->mediaId()));
      // A refusal must come before anything is written to the entry, so neither creator nor parent
      // may have been set on it.
      EXPECT_EQ(entry->tags(), tagsBefore);
      continue;
    }
    EXPECT_EQ(media()->mediaEntry(entry->mediaId()), entry);
    EXPECT_EQ(entry->parent(), media());
    EXPECT_EQ(entry->tagValue(TaggableData::creatorIdKey), userId);
    EXPECT_EQ(entry->tagValue(TaggableData::isForeignKey), testCase.isForeign);
    EXPECT_EQ(entry->tagValue(MediaEntryData::parentSoundtrackKey), parentId);
  }
}

TEST_F(MediaContainerLocalDataTest, AParentSoundtrackThatIsNotHeldLeavesTheObjectsRights) {
  signIn({});
  const auto entry = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);

  // "S-9" names no held entry, so there is no creator to draw rights from. The object's own rights
  // decide, and they are empty here.
  EXPECT_FALSE(media()->addNewMediaEntry(entry, QStringLiteral("S-9")));
  EXPECT_FALSE(entry->tagValue(MediaEntryData::parentSoundtrackKey));
}

TEST_F(MediaContainerLocalDataTest, RemovalKeepsAMarkerOnlyForWhatTheServerHolds) {
  enum class Key { none, marker, entry };
  struct Case {
    const char* name;
    QString mediaId;
    QSet<QString> groupRights;
    bool removed;
    Key keyAfter;
  };
  const auto newEntry = newEntryWithFile(QStringLiteral("NEW-F"));
  media()->addMediaEntry(newEntry);
  // A server entry that the container has not been linked with yet.
  serverMedia()->addMediaEntry(MediaEntryServerData::create(QStringLiteral("S-3")));
  // The cases share one container and build on each other: S-1 is first refused and stays an
  // entry, later it is removed and becomes a marker. The new entry vanishes without a marker
  // because the server never knew it, and no right is needed for it. S-3 gets a marker although it
  // had no local copy, as only that can tell the server to remove it.
  const std::vector<Case> cases{
      {"unknown id", "S-9", {"remove"}, false, Key::none},
      {"server entry without the right to remove", "S-1", {}, false, Key::entry},
      {"new entry, even without the right", newEntry->mediaId(), {}, true, Key::none},
      {"local copy of a server entry", "S-1", {"remove"}, true, Key::marker},
      {"server entry without local copy", "S-3", {"remove"}, true, Key::marker},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    signIn(testCase.groupRights);
    // Clears notifications still waiting from the sign-in or the previous case, so that the count
    // taken next changes only through the removal.
    drainMainQueue();
    const auto notificationsBefore = observer->calls().size();

    EXPECT_EQ(media()->removeMediaEntry(testCase.mediaId), testCase.removed);

    const auto& entries = media()->mediaEntryTable();
    const auto found = entries.find(testCase.mediaId);
    // Three outcomes have to be told apart: no key at all, a key with an entry, and a key with a
    // null entry, which is the marker.
    const Key key = found == entries.end() ? Key::none : found->second ? Key::entry : Key::marker;
    EXPECT_EQ(key, testCase.keyAfter);
    drainMainQueue();
    EXPECT_EQ(observer->calls().size() > notificationsBefore, testCase.removed);
  }
}

TEST_F(MediaContainerLocalDataTest, RemovingDeletesOnlyTheEntrysOwnFiles) {
  const auto copy = localEntry(QStringLiteral("S-1"));
  writeFile(dataFile(QStringLiteral("OWN-F"), QStringLiteral("m4a")));
  // The copy now has a recording of its own over the server's F-1, so two files are connected with
  // the same media id.
  copy->setFileId(QStringLiteral("OWN-F"));
  const auto newEntry = newEntryWithFile(QStringLiteral("NEW-F"));
  media()->addMediaEntry(newEntry);

  ASSERT_TRUE(media()->removeMediaEntry(QStringLiteral("S-1")));
  ASSERT_TRUE(media()->removeMediaEntry(newEntry->mediaId()));
  EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("NEW-F"), QStringLiteral("m4a")))) << "until the object's file";
  // Saving is what deletes the files: only then does the object's file on disk no longer name
  // them.
  ASSERT_TRUE(object->saveToFile());

  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("OWN-F"), QStringLiteral("m4a"))));
  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("NEW-F"), QStringLiteral("m4a"))));
  // F-1 belongs to the server entry. The local removal is still unpublished at this point, and
  // deleting the file would damage what the server side holds.
  EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("F-1"), QStringLiteral("m4a"))));
}

TEST_F(MediaContainerLocalDataTest, AMarkedIdIsStillListedButYieldsNoEntry) {
  ASSERT_TRUE(media()->removeMediaEntry(QStringLiteral("S-1")));

  // An id in this list is no promise of an entry: S-1 is listed, yet looking it up gives null, so
  // callers must check every lookup.
  EXPECT_EQ(media()->mediaEntries(std::nullopt, false), (std::set<QString>{"S-1", "S-2"}));
  EXPECT_FALSE(media()->mediaEntry(QStringLiteral("S-1")));
}

// The listed ids include markers and server entries that have no local copy yet; walking them must pass those by.
TEST_F(MediaContainerLocalDataTest, WalksOverTheListedIdsPassByIdsWithoutEntry) {
  ASSERT_TRUE(media()->removeMediaEntry(QStringLiteral("S-1")));
  serverMedia()->addMediaEntry(MediaEntryServerData::create(QStringLiteral("S-3")));
  ASSERT_EQ(media()->mediaEntries(std::nullopt, false), (std::set<QString>{"S-1", "S-2", "S-3"}));
  const QString language = SettingsManager::shared()->currentLanguageId();
  // Set on the server entry only. The local copy of S-2 has no language tag of its own, so the
  // language collected below is read through from the master.
  serverMedia()->mediaEntry(QStringLiteral("S-2"))->setTagValue(TaggableData::languageKey, language);
  struct Case {
    const char* name;
    std::optional<QString> parentId;
    std::optional<bool> contentAvailable;
    std::optional<bool> autoPlay;
    QStringList ordered;
  };
  const std::vector<Case> cases{
      {"no conditions", std::nullopt, std::nullopt, std::nullopt, {"S-2"}},
      {"without content", std::nullopt, false, std::nullopt, {"S-2"}},
      {"automatic play", std::nullopt, std::nullopt, true, {"S-2"}},
      {"soundtracks of an entry", QStringLiteral("S-2"), std::nullopt, std::nullopt, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Three ids are listed, but S-1 is a marker and S-3 has no local copy, so at most S-2 can come
    // out, and nothing does when only soundtracks of S-2 are wanted.
    EXPECT_EQ(media()->orderedMediaEntries(std::nullopt, nullptr, testCase.parentId, std::nullopt,
                                           testCase.contentAvailable, testCase.autoPlay),
              testCase.ordered);
  }
  std::set<std::optional<QString>> languages;
  bool ignoresLanguage = false;
  media()->collectLanguages(std::nullopt, false, languages, ignoresLanguage);
  EXPECT_EQ(languages, (std::set<std::optional<QString>>{language}));
}

TEST_F(MediaContainerLocalDataTest, AMarkerIsPublishedAsRemoveAndGoesOnlyWhenTheServerDroppedTheEntry) {
  struct Case {
    ServerCommitState state;
    bool markerKept;
  };
  const std::vector<Case> cases{{ServerCommitState::commited, false},
                                // Held for approval: the server still has the entry.
                                {ServerCommitState::pending, true},
                                {ServerCommitState::failed, true},
                                {ServerCommitState::conflicted, true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(static_cast<int>(testCase.state));
    // Works in every round: after the committed case the marker is gone, but the server container
    // still holds S-1, so removing it sets a new one. After the other cases the marker is simply
    // still there.
    media()->removeMediaEntry(QStringLiteral("S-1"));
    ASSERT_TRUE(holdsMarker(QStringLiteral("S-1")));
    // A marker is a change of the container and not of a child, since there is no entry left that
    // could report it. A commit limited to children passes it by.
    EXPECT_TRUE(media()->hasChangesToCommit(ChangeScope::all, false));
    EXPECT_FALSE(media()->hasChangesToCommit(ChangeScope::children, false));
    sent.clear();

    ASSERT_TRUE(media()->commitChanges(ChangeScope::all, false, emitMessage));

    ASSERT_EQ(sent.size(), 1U);
    // The path ends at the container, because the entry no longer exists locally; its id travels
    // as the command's parameter instead.
    EXPECT_EQ(sent[0].path, (QStringList{"object:OBJ-1", "media"}));
    const auto& message = sent[0].message;
    ASSERT_TRUE(message);
    EXPECT_EQ(message->command, "remove");
    EXPECT_EQ(message->commandParams, "S-1");
    EXPECT_EQ(message->description, "Remove speek S-1");
    EXPECT_EQ(message->messageText(), "");
    // Handing the message over is not enough to drop the marker. Until the server has answered,
    // the removal may still fail.
    EXPECT_TRUE(holdsMarker(QStringLiteral("S-1")));
    drainMainQueue();
    const auto notificationsBefore = observer->calls().size();

    // Plays the server's answer. The container reacts to the state of the message it sent, and
    // only a committed removal takes the marker away.
    message->setCommitState(testCase.state);

    EXPECT_EQ(holdsMarker(QStringLiteral("S-1")), testCase.markerKept);
    EXPECT_EQ(media()->mediaEntryTable().contains(QStringLiteral("S-1")), testCase.markerKept);
    drainMainQueue();
    // Observers hear of every answer, also of one that keeps the marker, since the state of the
    // removal has changed.
    EXPECT_GT(observer->calls().size(), notificationsBefore);
  }
}

TEST_F(MediaContainerLocalDataTest, EntriesPublishThemselvesAlongsideTheMarkers) {
  const auto newEntry = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);
  ASSERT_TRUE(media()->addNewMediaEntry(newEntry, std::nullopt));
  media()->removeMediaEntry(QStringLiteral("S-2"));

  EXPECT_TRUE(media()->commitChanges(ChangeScope::all, false, emitMessage));

  // A multiset leaves open whether entries or markers are sent first, yet would still show a
  // command that was sent twice.
  std::multiset<QString> commands;
  for (const auto& item : sent) commands.insert(item.message->command + " " + item.message->commandParams);
  EXPECT_EQ(commands, (std::multiset<QString>{"addNew " + newEntry->mediaId(), "remove S-2"}));
  // The marker is outside this scope and the new entry was handed over just before, so nothing is
  // left to send for the children.
  EXPECT_FALSE(media()->commitChanges(ChangeScope::children, false, emitMessage));
}

TEST_F(MediaContainerLocalDataTest, AMarkerWithoutPathStaysUnsent) {
  media()->removeMediaEntry(QStringLiteral("S-1"));
  // Outside its world the object has no path, so the message has no address. The marker must then
  // outlast the failed commit, or the removal would be forgotten.
  WorldLocalData::shared()->removeObject(object->objectId());

  EXPECT_FALSE(media()->commitChanges(ChangeScope::all, false, emitMessage));

  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(holdsMarker(QStringLiteral("S-1")));
}

TEST_F(MediaContainerLocalDataTest, LinkingAgainDoesNotBringBackARemovedEntry) {
  const auto keptCopy = localEntry(QStringLiteral("S-2"));
  media()->removeMediaEntry(QStringLiteral("S-1"));

  media()->dropSyncedValues(ChangeScope::all, serverMedia());

  // The marker keeps the key S-1 taken, which stops linking from making a new copy there. S-2
  // keeps the same copy object, so local changes in it are not lost either.
  EXPECT_TRUE(holdsMarker(QStringLiteral("S-1")));
  EXPECT_EQ(localEntry(QStringLiteral("S-2")), keptCopy);
}

TEST_F(MediaContainerLocalDataTest, RevertingAllLeavesOneFreshCopyPerServerEntry) {
  const auto newEntry = newEntryWithFile(QStringLiteral("NEW-F"));
  ASSERT_TRUE(media()->addNewMediaEntry(newEntry, std::nullopt));
  localEntry(QStringLiteral("S-2"))->setTagValue(TaggableData::descriptionKey, QStringLiteral("Mine"));
  media()->removeMediaEntry(QStringLiteral("S-1"));

  // The own scope leaves the entries alone: the new entry, the changed S-2 and the marker for S-1
  // make up the three keys counted next.
  media()->revertChanges(ChangeScope::own);
  EXPECT_EQ(media()->mediaEntryTable().size(), 3U);

  // Now the new entry and the marker go as well, and both server entries are copied afresh. The
  // empty tags checked below show that the description "Mine" is gone.
  media()->revertChanges(ChangeScope::all);

  const auto& entries = media()->mediaEntryTable();
  ASSERT_EQ(entries.size(), 2U);
  for (const auto& [mediaId, entry] : entries) {
    SCOPED_TRACE(mediaId.toStdString());
    ASSERT_TRUE(localEntry(mediaId));
    EXPECT_EQ(entry->master(), serverMedia()->mediaEntry(mediaId));
    EXPECT_TRUE(entry->tags().empty());
  }
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("NEW-F"), QStringLiteral("m4a"))));
  // The reverted new entry takes its recording along on saving, but F-1 is named by the server
  // entry and has to stay.
  EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("F-1"), QStringLiteral("m4a"))));
  EXPECT_FALSE(media()->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(MediaContainerLocalDataTest, RevertingWithoutMasterEmptiesTheContainer) {
  media()->setMaster(nullptr);
  ASSERT_TRUE(media()->addNewMediaEntry(MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt),
                                        std::nullopt));

  // Without a master there is nothing to copy from, so the copies of S-1 and S-2 go together with
  // the new entry and none come back.
  media()->revertChanges(ChangeScope::all);

  EXPECT_TRUE(media()->mediaEntryTable().empty());
}

TEST_F(MediaContainerLocalDataTest, OnlyAnAutomaticPlayOfALocalCopyCountsAUse) {
  const auto newEntry = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);
  ASSERT_TRUE(media()->addNewMediaEntry(newEntry, std::nullopt));
  struct Case {
    const char* name;
    QString mediaId;
    bool manualMode;
    int counted;
  };
  const std::vector<Case> cases{{"local copy, picked by hand", "S-1", true, 0},
                                {"new entry", newEntry->mediaId(), false, 0},
                                {"local copy", "S-1", false, 1}};
  // The reference stays bound to the shared manager's counter, so reading it after a play shows
  // the new value; the copy taken in the loop keeps the old one.
  const auto& usage =
      ServerCommunicationManager::shared()->userFeedbackInfo({"object:OBJ-1", "media", "S-1"}).callCounter;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const int before = usage;

    media()->playMedia(testCase.mediaId, false, testCase.manualMode, true, true);

    EXPECT_EQ(usage - before, testCase.counted);
  }
}

TEST_F(MediaContainerLocalDataTest, AnOrphanedSoundtrackIsReportedInsteadOfItsOwnIssues) {
  struct Case {
    const char* name;
    QString parentId;
    bool isOrphan;
  };
  // Leaves a marker under S-2, which must count as no parent at all, just like the unknown S-9.
  media()->removeMediaEntry(QStringLiteral("S-2"));
  const std::vector<Case> cases{
      {"no such parent", "S-9", true},
      {"parent marked as removed", "S-2", true},
      {"held parent", "S-1", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Neither creation time nor creator: the entry's own check has issues to report. Only text documents are
    // checked, so that the server entries' copies stay out of it.
    const auto entry = MediaEntryLocalData::create();
    entry->performChanges(false, false, [&] {
      entry->setTagValue(MediaEntryData::mediaTypeKey, QStringLiteral("textDoc"));
      entry->setTagValue(MediaEntryData::parentSoundtrackKey, testCase.parentId);
    });
    media()->addMediaEntry(entry);
    std::vector<ConsistencyCheckProtocol::Issue> issues;
    const auto report = [&issues](const ConsistencyCheckProtocol::Issue& issue) { issues.push_back(issue); };
    // Built from the same entry that is checked, so an equal message can only be the orphan report
    // for this entry.
    const auto orphanMessage =
        ConsistencyCheckProtocol::issueMessage(QStringLiteral("consistOrphanFoundFormat"), *entry);

    // The result is an error in every case, because the entry also has issues of its own. Only the
    // messages show which check reported it.
    EXPECT_EQ(media()->checkEntriesConsistency(MediaType::textDoc, false, report, ConsistencyState::ok),
              ConsistencyState::error);

    ASSERT_FALSE(issues.empty());
    const bool reportsOrphan = std::any_of(issues.begin(), issues.end(),
                                           [&](const auto& issue) { return issue.message == orphanMessage; });
    EXPECT_EQ(reportsOrphan, testCase.isOrphan);
    // With a held parent the entry's own issues are reported and none of them is the orphan
    // report. The entry is taken out by hand so that the next check does not meet it again.
    if (!testCase.isOrphan) {
      media()->removeMediaEntry(entry->mediaId());
      continue;
    }
    // Exactly one issue: for an orphan the entry's own check is left out, though it would have had
    // something to report.
    ASSERT_EQ(issues.size(), 1U);
    EXPECT_EQ(issues[0].state, ConsistencyState::error);
    ASSERT_TRUE(issues[0].repair);
    // The repair removes the orphan. No marker may remain, as the server has never held this
    // entry.
    issues[0].repair();
    EXPECT_FALSE(media()->mediaEntryTable().contains(entry->mediaId()));
  }
}

TEST_F(MediaContainerLocalDataTest, AnEntryOfAnotherClassIsAnInternalProblem) {
  // addMediaEntry accepts an entry of the base class, but the consistency check can only work with
  // local entries, so it reports this one and offers no repair.
  const auto entry = MediaEntryData::create(QStringLiteral("X-1"));
  entry->setTagValue(MediaEntryData::mediaTypeKey, QStringLiteral("textDoc"));
  media()->addMediaEntry(entry);
  std::vector<ConsistencyCheckProtocol::Issue> issues;

  const auto state = media()->checkEntriesConsistency(
      MediaType::textDoc, false, [&issues](const ConsistencyCheckProtocol::Issue& issue) { issues.push_back(issue); },
      ConsistencyState::ok);

  EXPECT_EQ(state, ConsistencyState::error);
  ASSERT_EQ(issues.size(), 1U);
  EXPECT_EQ(issues[0].message, "Internal problem");
  EXPECT_FALSE(issues[0].repair);
}

TEST_F(MediaContainerLocalDataTest, MarkersAndLocalEntriesSurviveTheFile) {
  const auto newEntry = MediaEntryLocalData::initNew(MediaType::textDoc, std::nullopt, QStringLiteral("T-1"));
  ASSERT_TRUE(media()->addNewMediaEntry(newEntry, std::nullopt));
  media()->removeMediaEntry(QStringLiteral("S-1"));
  QJsonObject json;
  media()->encode(json, CodingContext());
  const auto read = MediaContainerLocalData::create();

  read->decode(json, CodingContext());

  EXPECT_EQ(*read, *media());
  // Equality alone would not show the class. The entries read must be local ones again, since the
  // consistency check treats others as a problem.
  EXPECT_TRUE(std::dynamic_pointer_cast<MediaEntryLocalData>(read->mediaEntry(newEntry->mediaId())));
  // The marker has to outlast a restart: without it the removal would never be published, and the
  // next linking would copy S-1 again.
  EXPECT_TRUE(read->mediaEntryTable().contains(QStringLiteral("S-1")));
  EXPECT_FALSE(read->mediaEntry(QStringLiteral("S-1")));
}

}  // namespace

}  // namespace media_container_local_data_test
