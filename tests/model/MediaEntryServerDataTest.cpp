/*
 * Checks how a media entry held on a server object takes messages: which file it writes, which
 * file id it then names, and when it refuses. The fixture decodes an object in server message form
 * and marks it in step with its file, so that flag later tells whether a message touched it.
 * Messages go straight to the entry, and the outcome is read back from its ids and from the files
 * under a temporary home.
 */
#include "model/MediaEntryServerData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerData.h"
#include "model/ObjectServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace media_entry_server_data_test {

namespace {

class OtherMessage : public IncomingMessageProtocol {};

// A server object with a picture entry, a spoken entry and an entry of no kind, in step with its file.
class MediaEntryServerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops the shared manager before a test asks for a path, so that directories are worked out
    // under this test's temporary home and not kept from an earlier test.
    SharedInstance<FileSystemManager>::reset();
    object->decode(QJsonDocument::fromJson(R"({"objectId": "OBJ-1", "creationTime": null, "tags": {},
        "activators": {}, "mediaEntries": {
          "P": {"mediaId": "P", "creationTime": null, "tags": {"MediaType": "avatar"}, "fileId": "OLD"},
          "S": {"mediaId": "S", "creationTime": null, "tags": {"MediaType": "speak"}, "textFileId": "OLD"},
          "N": {"mediaId": "N", "creationTime": null, "tags": {}}}})")
                       .object(),
                   CodingContext::serverMessage());
    object->setSyncWithFile(true);
  }
  void TearDown() override { SharedInstance<FileSystemManager>::reset(); }

  std::shared_ptr<MediaEntryServerData> entry(const QString& mediaId) const {
    return std::dynamic_pointer_cast<MediaEntryServerData>(object->mediaContainer()->mediaEntry(mediaId));
  }
  void apply(const QString& mediaId, const QString& command, const QString& params, const QString& text) {
    entry(mediaId)->applyMessage(CodableTextMessage::create(command, params, text));
  }
  static QByteArray content(const std::optional<QString>& path) {
    return FileStore::read(path.value_or(QString())).value_or("<none>");
  }
  static QStringList dataFiles() {
    return QDir(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data)).entryList(QDir::Files);
  }

  TemporaryHome _home;
  std::shared_ptr<ObjectServerData> object = ObjectServerData::create();
};

TEST_F(MediaEntryServerDataTest, TheRevisionIsKeptInFilesOnly) {
  const auto stored = entry("P");
  stored->serverRevision = 4;
  QJsonObject file;
  stored->encode(file, CodingContext::file());
  EXPECT_EQ(file.value("serverRevision"), QJsonValue(4));
  QJsonObject message;
  stored->encode(message, CodingContext::serverMessage());
  EXPECT_FALSE(message.contains("serverRevision"));

  const auto read = MediaEntryServerData::create();
  read->decode(file, CodingContext::file());
  EXPECT_EQ(read->serverRevision, 4);
  // The same JSON still carries revision 4, yet in message form the key is not read, and the value
  // from the decode before is set back to 0.
  read->decode(file, CodingContext::serverMessage());
  EXPECT_EQ(read->serverRevision, 0);

  // The message was encoded without the key, so it is the base for both cases: key absent, and key
  // present as the string "4". Neither falls back to a default.
  for (const QJsonValue& damaged : {QJsonValue(QJsonValue::Undefined), QJsonValue("4")}) {
    QJsonObject damagedFile = message;
    if (!damaged.isUndefined()) damagedFile.insert("serverRevision", damaged);
    EXPECT_THROW(read->decode(damagedFile, CodingContext::file()), DecodingError);
  }
}

TEST_F(MediaEntryServerDataTest, SetTextDataWritesTheTextFileOnceAndNamesIt) {
  LogCapture log;
  apply("S", "setTextData", "t1", "Grüße aus Köln");

  EXPECT_TRUE(log.contains("Received command 'setTextData' for file ID t1"));
  EXPECT_EQ(content(MediaEntryData::textFileURL("t1")), QString("Grüße aus Köln").toUtf8());
  EXPECT_EQ(entry("S")->ownTextFileId(), "t1");
  EXPECT_FALSE(object->isSyncWithFile());

  // The id now has its file, so the second text is dropped without an error and the first content
  // stays.
  apply("S", "setTextData", "t1", "Another text");
  EXPECT_EQ(content(MediaEntryData::textFileURL("t1")), QString("Grüße aus Köln").toUtf8());
  EXPECT_EQ(entry("S")->ownTextFileId(), "t1");
}

TEST_F(MediaEntryServerDataTest, SetMediaDataWritesThePictureOrTheRecordingByTheEntrysKind) {
  struct Case {
    QString mediaId;
    std::optional<QString> target;
    std::optional<QString> other;
  };
  // The path follows the MediaType tag: avatar goes to the pictures, while speak and an entry
  // without the tag both go to the recordings. The other path must stay unused, so that a file is
  // not written twice.
  const std::vector<Case> cases{
      {"P", MediaEntryData::avatarImageFileURL("f-P"), AudioDataManager::recordingFileUrl("f-P")},
      {"S", AudioDataManager::recordingFileUrl("f-S"), MediaEntryData::avatarImageFileURL("f-S")},
      {"N", AudioDataManager::recordingFileUrl("f-N"), MediaEntryData::avatarImageFileURL("f-N")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mediaId.toStdString());
    LogCapture log;
    apply(testCase.mediaId, "setMediaData", "f-" + testCase.mediaId, "QUJD");
    EXPECT_TRUE(log.contains("Received command 'setMediaData' for file ID f-" + testCase.mediaId));
    // The payload is Base64, so QUJD must reach the file as the three bytes ABC, not as the text
    // sent.
    EXPECT_EQ(content(testCase.target), "ABC");
    EXPECT_FALSE(QFile::exists(*testCase.other));
    EXPECT_EQ(entry(testCase.mediaId)->ownFileId(), "f-" + testCase.mediaId);
  }
}

TEST_F(MediaEntryServerDataTest, AnExistingFileIsNeverReplaced) {
  const auto recording = AudioDataManager::recordingFileUrl("f1");
  ASSERT_TRUE(FileStore::writeAtomically(*recording, "first"));

  apply("S", "setMediaData", "f1", "QUJD");

  EXPECT_EQ(content(recording), "first");
  // The payload is dropped, but the id still changes from OLD to f1, since a file of that name is
  // there to back it.
  EXPECT_EQ(entry("S")->ownFileId(), "f1");
}

TEST_F(MediaEntryServerDataTest, AnEmptyFileIdWritesNothingAndIsStored) {
  // The empty id replaces OLD instead of being refused; with no name to write under, the payload
  // is discarded.
  apply("P", "setMediaData", {}, "QUJD");
  apply("S", "setTextData", {}, "Text");

  EXPECT_TRUE(dataFiles().isEmpty());
  EXPECT_EQ(entry("P")->ownFileId(), "");
  EXPECT_EQ(entry("S")->ownTextFileId(), "");
}

TEST_F(MediaEntryServerDataTest, SetTagsIsLeftToTheTagReceiver) {
  apply("S", "setTags", "t1", R"({"Language": "de"})");

  EXPECT_EQ(entry("S")->tagValue("Language"), "de");
  EXPECT_EQ(entry("S")->ownTextFileId(), "OLD");
  EXPECT_TRUE(dataFiles().isEmpty());
}

// The server link marks each of these failed: the entry must not name a file that was never written.
TEST_F(MediaEntryServerDataTest, AMessageItCannotApplyIsRefusedAndChangesNothing) {
  struct Case {
    QString mediaId;
    QString command;
    QString params;
    QString text;
  };
  // Base64 is decoded strictly: the line break in the first text or the * in QU*D refuses the
  // whole text rather than being skipped. Ids with ../ are refused because they would lead out of
  // the directory the files belong in, and addNew and remove are not commands an entry takes
  // itself.
  const std::vector<Case> cases{
      {"P", "setMediaData", "f2", "QUJD\nRUZH"},
      {"P", "setMediaData", "f2", "QU*D"},
      {"P", "setMediaData", "../f2", "QUJD"},
      {"S", "setTextData", "../../settings/t2", "Text"},
      {"S", "addNew", "X", R"({"mediaId": "X", "creationTime": null, "tags": {}})"},
      {"S", "remove", "S", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE((testCase.command + " " + testCase.params + " " + testCase.text).toStdString());
    // Encoded for the file and not for a message, so that a changed serverRevision would show up
    // as well.
    QJsonObject before;
    entry(testCase.mediaId)->encode(before, CodingContext::file());
    EXPECT_THROW(apply(testCase.mediaId, testCase.command, testCase.params, testCase.text), MessageApplicationError);
    QJsonObject after;
    entry(testCase.mediaId)->encode(after, CodingContext::file());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(object->isSyncWithFile());
  }
  // A message of another class has no command to read and must end in the same exception type, not
  // in a silent return.
  EXPECT_THROW(entry("S")->applyMessage(std::make_shared<OtherMessage>()), MessageApplicationError);
}

}  // namespace

}  // namespace media_entry_server_data_test
