/*
 * Sends text commands to the media container of a server object and checks what they change. The
 * fixture decodes the object from JSON, marks it as in sync with its file and puts three media
 * files on disk; apply then hands one command to applyMessage. An applied change clears the sync
 * flag at once, while files that are no longer used stay until saveToFile has rewritten the
 * object. A refused message throws and must leave the encoded container, its change counter, the
 * sync flag and the files as they were.
 */
#include "model/MediaContainerServerData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/CodableTextMessage.h"
#include "model/MediaEntryServerData.h"
#include "model/ObjectServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace media_container_server_data_test {

namespace {

// The three texts go in with a single arg call, so a "%2" inside an id would not be replaced
// again. Nothing is escaped: ids must be free of quotes and backslashes.
QString entryJson(const QString& mediaId, const QString& textFileId, const QString& fileId) {
  return QStringLiteral(R"({"mediaId": "%1", "creationTime": null, "tags": {"MediaType": "speak"},
      "textFileId": "%2", "fileId": "%3"})")
      .arg(mediaId, textFileId, fileId);
}

// A server object whose container holds a spoken entry with both files, a picture entry and a removal marker.
class MediaContainerServerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<FileSystemManager>::reset();
    object->decode(QJsonDocument::fromJson(QStringLiteral(R"({"objectId": "OBJ-1", "creationTime": null, "tags": {},
        "activators": {}, "mediaEntries": {"M1": %1,
          "M2": {"mediaId": "M2", "creationTime": null, "tags": {"MediaType": "avatar"}, "fileId": "P2"},
          "M0": null}})")
                                               .arg(entryJson("M1", "T1", "F1"))
                                               .toUtf8())
                       .object(),
                   CodingContext::serverMessage());
    // Set after decoding, so a cleared flag in a test can come only from the command under test.
    object->setSyncWithFile(true);
    container = std::dynamic_pointer_cast<MediaContainerServerData>(object->mediaContainer());
    // A failed fatal check in SetUp makes the framework skip the test body, so the tests use
    // container without checking it.
    ASSERT_TRUE(container);
    // Only the existence of these files is tested, so their content need not be a real recording
    // or picture.
    for (const auto& path : {textFile, recording, picture}) ASSERT_TRUE(FileStore::writeAtomically(*path, "data"));
  }
  // Runs before the members are destroyed, so the shared manager is dropped while the temporary
  // home still exists.
  void TearDown() override { SharedInstance<FileSystemManager>::reset(); }

  void apply(const QString& command, const QString& params, const QString& text) {
    container->applyMessage(CodableTextMessage::create(command, params, text));
  }

  // Must stay the first member: members are built in order of declaration, and the file paths
  // below are worked out during construction, before SetUp runs.
  TemporaryHome _home;
  std::shared_ptr<ObjectServerData> object = ObjectServerData::create();
  std::shared_ptr<MediaContainerServerData> container;
  const std::optional<QString> textFile = MediaEntryData::textFileURL("T1");
  const std::optional<QString> recording = AudioDataManager::recordingFileUrl("F1");
  const std::optional<QString> picture = MediaEntryData::avatarImageFileURL("P2");
};

TEST_F(MediaContainerServerDataTest, AddNewAddsAServerEntryToTheObject) {
  LogCapture log;
  apply("addNew", "M3", entryJson("M3", "T3", "F3"));

  EXPECT_TRUE(log.contains("Received command 'Add New' for ID M3"));
  // The cast fails if the container built a plain entry instead of the server variant.
  const auto added = std::dynamic_pointer_cast<MediaEntryServerData>(container->mediaEntry("M3"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->parent(), container);
  EXPECT_EQ(object->resolve({"media", "M3"}), added);
  EXPECT_FALSE(object->isSyncWithFile());
}

TEST_F(MediaContainerServerDataTest, AddNewReplacesAnEntryAndKeepsTheFileItStillUses) {
  const auto replaced = container->mediaEntry("M1");

  // The new M1 names T9 instead of T1 but still F1, so after saving T1 is gone and F1 is kept.
  apply("addNew", "M1", entryJson("M1", "T9", "F1"));

  EXPECT_NE(container->mediaEntry("M1"), replaced);
  EXPECT_EQ(container->mediaEntry("M1")->ownTextFileId(), "T9");
  EXPECT_TRUE(QFile::exists(*textFile)) << "the object's file on disk names it until it is written again";
  ASSERT_TRUE(object->saveToFile());
  EXPECT_TRUE(QFile::exists(*recording));
  EXPECT_FALSE(QFile::exists(*textFile));
}

TEST_F(MediaContainerServerDataTest, RemoveDeletesTheEntryWithItsFiles) {
  apply("remove", "M1", {});

  EXPECT_FALSE(container->mediaEntryTable().contains("M1"));
  EXPECT_FALSE(object->isSyncWithFile());
  EXPECT_TRUE(QFile::exists(*textFile) && QFile::exists(*recording)) << "named by the object's file on disk";
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(*textFile));
  EXPECT_FALSE(QFile::exists(*recording));
  // P2 belongs to M2, which the command did not name.
  EXPECT_TRUE(QFile::exists(*picture));
}

TEST_F(MediaContainerServerDataTest, RemoveOfAMarkerDropsTheMarker) {
  apply("remove", "M0", {});

  EXPECT_FALSE(container->mediaEntryTable().contains("M0"));
  // Dropping a marker alters what is stored, so it counts as a change although no entry or file
  // goes with it.
  EXPECT_FALSE(object->isSyncWithFile());
}

// The server made the removal, so the message counts as applied even though nothing is left to remove here.
TEST_F(MediaContainerServerDataTest, RemovingAnEntryNoLongerHeldIsAppliedWithoutChange) {
  // The encoded form is compared as a whole, which also catches a removal marker left behind for
  // M7.
  QJsonObject before;
  container->encode(before, CodingContext::file());
  const qint64 changes = container->changeCounter();
  LogCapture log;

  EXPECT_NO_THROW(apply("remove", "M7", {}));

  EXPECT_TRUE(log.contains("Media container holds no entry M7 any more: nothing to remove"));
  QJsonObject after;
  container->encode(after, CodingContext::file());
  EXPECT_EQ(after, before);
  EXPECT_EQ(container->changeCounter(), changes);
  EXPECT_TRUE(object->isSyncWithFile());
}

// The server link marks each of these failed.
TEST_F(MediaContainerServerDataTest, AMessageItCannotApplyIsRefusedAndChangesNothing) {
  struct Case {
    QString command;
    QString params;
    QString text;
    QStringList lines;
  };
  // The first text is cut off and is no JSON at all, the second parses but lacks its tags, and the
  // third is a command this container refuses. No log line is asked for in the third case, so
  // there the exception alone is checked.
  const std::vector<Case> cases{
      {"addNew",
       "M3",
       R"({"mediaId": "M3", )",
       {"Error: Parsing command 'Add New': Data corrupted!", "codingPath: []"}},
      {"addNew",
       "M3",
       R"({"mediaId": "M3", "creationTime": null})",
       {"Error: Parsing command 'Add New': key 'tags' not found: No value associated with key 'tags'.",
        "codingPath: []"}},
      {"setTags", {}, R"({"Description": "Media"})", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE((testCase.command + " " + testCase.params + " " + testCase.text).toStdString());
    QJsonObject before;
    container->encode(before, CodingContext::file());
    const qint64 changes = container->changeCounter();
    // A fresh capture for each case, so a line logged by an earlier case cannot satisfy a later
    // one.
    LogCapture log;
    EXPECT_THROW(apply(testCase.command, testCase.params, testCase.text), MessageApplicationError);
    for (const auto& line : testCase.lines) EXPECT_TRUE(log.contains(line)) << line.toStdString();
    QJsonObject after;
    container->encode(after, CodingContext::file());
    // The cases share one container, so this also ensures that the next case starts from the same
    // state.
    EXPECT_EQ(after, before);
    EXPECT_EQ(container->changeCounter(), changes);
    EXPECT_TRUE(object->isSyncWithFile());
    for (const auto& path : {textFile, recording, picture}) EXPECT_TRUE(QFile::exists(*path));
  }
}

}  // namespace

}  // namespace media_container_server_data_test
