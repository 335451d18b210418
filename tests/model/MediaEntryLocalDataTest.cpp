/*
 * Checks how a user's local media entry layers its own tags, recording, picture and text over a
 * server entry, its master. The fixture links a local object's media to a server object's media
 * and puts the server's files on disk; tests then change local entries and look at the values, the
 * files left behind and the messages sent. Sending goes through a callback that just records, so a
 * test plays the server itself: it applies a message to the server entry first and sets the commit
 * state afterwards. Files an entry has replaced are expected to go once the owning object is
 * saved. A second fixture runs the consistency check on entries in a bare container and carries
 * out the repairs it offers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/ObjectServerData.h"
#include "model/TestObjectData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

namespace media_entry_local_data_test {

namespace {

using MediaType = MediaEntryData::MediaType;

struct Sent {
  QStringList path;
  std::shared_ptr<CodableTextMessage> message;
};

// Message descriptions contain this text, so the expected strings are built from it instead of
// being spelled out. No language is asked for.
QString overview(const TaggableData& item) {
  return item.displayText(TaggableData::DisplayType::overview, std::nullopt);
}

// The ASSERT macros need a function returning void, and they leave only this helper: after a
// failed write the calling test is marked as failed but runs on.
void writeFile(const std::optional<QString>& path, const QByteArray& content) {
  ASSERT_TRUE(path);
  ASSERT_TRUE(FileStore::writeAtomically(*path, content));
}

// The two markers keep a missing path and an unreadable file apart in a failed comparison, and
// neither case dereferences an empty optional.
QByteArray content(const std::optional<QString>& path) {
  return path ? FileStore::read(*path).value_or("<none>") : "<no path>";
}

// An entry whose own values a test sets directly, as a file would bring them.
class HeldEntry : public MediaEntryLocalData {
 public:
  // The constructor is private, so std::make_shared could not reach it; the object is created with
  // new inside the class instead.
  static std::shared_ptr<HeldEntry> create(const QString& mediaId, const QString& fileId) {
    return std::shared_ptr<HeldEntry>(new HeldEntry(mediaId, fileId));
  }
  // Writes into the entry's own tags without going through setTagValue, so that a test can hold an
  // own value equal to the server's.
  void holdTag(const QString& key, const QString& value) { mutableTags()[key] = value; }

 private:
  // The file id is given to the base constructor because setFileId would not do: setting the
  // master's id there leaves no own value, and the tests need an entry that does hold one.
  HeldEntry(const QString& mediaId, const QString& fileId) : MediaEntryLocalData(mediaId, std::nullopt, fileId) {}
};

// A server object with a spoken entry "S" (recording "SRV-F", text "SRV-T") and a picture entry "P"
// (picture "SRV-P"), and the user's object OBJ-1 in the local world whose media reads through to it.
class MediaEntryLocalDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Members are constructed before SetUp runs, so the temporary home is already in place here.
    // The reset has to come before the test files are written below.
    SharedInstance<FileSystemManager>::reset();
    // "S" has both a recording and a text file, "P" a picture only. The language "de" and the
    // comment "c" serve the clone test, where one is inherited and the other hidden.
    serverObject->decode(QJsonDocument::fromJson(R"({"objectId": "OBJ-1", "creationTime": 10, "tags": {},
        "activators": {}, "mediaEntries": {
          "S": {"mediaId": "S", "creationTime": 10, "fileId": "SRV-F", "textFileId": "SRV-T",
                "tags": {"MediaType": "speak", "Description": "Server text", "Language": "de", "Comment": "c"}},
          "P": {"mediaId": "P", "creationTime": 10, "fileId": "SRV-P", "tags": {"MediaType": "avatar"}}}})")
                             .object(),
                         CodingContext::serverMessage());
    // Linking the two containers is what lets a new local entry find its accepted counterpart
    // later, when a test adds that to the server's container.
    localObject->mediaContainer()->setMaster(serverObject->mediaContainer());
    WorldLocalData::shared()->addObject(localObject);
    // The contents differ from file to file, so a test that reads one back can tell which file a
    // copy was made from.
    writeFile(AudioDataManager::recordingFileUrl("SRV-F"), "server recording");
    writeFile(MediaEntryData::textFileURL("SRV-T"), "server text");
    writeFile(MediaEntryData::avatarImageFileURL("SRV-P"), "server picture");
    // Runs what the setup queued, so that it does not turn up at a test's own drain and disturb
    // the notifications counted there.
    drainMainQueue();
  }
  // The shared world outlives the fixture. Without the removal, the next test would add its own
  // OBJ-1 while this one is still there.
  void TearDown() override { WorldLocalData::shared()->removeObject(localObject->objectId()); }

  // Yields null when the container's entry is not a server entry. The callers dereference or pass
  // on the result unchecked, so the id has to be one the server object holds.
  std::shared_ptr<MediaEntryServerData> serverEntry(const QString& mediaId) const {
    return std::dynamic_pointer_cast<MediaEntryServerData>(serverObject->mediaContainer()->mediaEntry(mediaId));
  }
  // The local copy of a server entry, held by the local object's media.
  std::shared_ptr<MediaEntryLocalData> localCopy(const QString& mediaId) const {
    // Each call makes a new copy, so a loop that calls this once per case does not inherit own
    // values from the case before.
    const auto copy = MediaEntryLocalData::initLocalCopy(serverEntry(mediaId));
    localObject->mediaContainer()->addMediaEntry(copy);
    return copy;
  }
  // The entry has no master until a test publishes it. Adding it to the object's media gives it a
  // parent, from which the path of its messages is made.
  std::shared_ptr<MediaEntryLocalData> newEntry(MediaType kind, std::optional<QString> fileId,
                                                std::optional<QString> textFileId) const {
    const auto entry = MediaEntryLocalData::initNew(kind, std::move(fileId), std::move(textFileId));
    localObject->mediaContainer()->addMediaEntry(entry);
    return entry;
  }
  // Keeps the order of sending, which the publishing tests compare as well as the names.
  QStringList commands() const {
    QStringList names;
    for (const auto& one : sent) names.append(one.message->command);
    return names;
  }

  // Declared first, so it is constructed before the objects below and destroyed after them.
  TemporaryHome _home;
  std::shared_ptr<ObjectServerData> serverObject = ObjectServerData::create();
  std::shared_ptr<TestObjectData> localObject = TestObjectData::create(QStringLiteral("OBJ-1"));
  std::vector<Sent> sent;
  // Stands in for the server link: it records path and message and returns true for taken over. It
  // sets no commit state, so an entry keeps its own values until a test calls setCommitState. A
  // message of another type would be recorded as null, which the tests do not expect.
  ServerChangeSenderProtocol::Emit emitMessage = [this](const QStringList& path,
                                                        const std::shared_ptr<OutgoingMessageProtocol>& message) {
    sent.push_back({path, std::dynamic_pointer_cast<CodableTextMessage>(message)});
    return true;
  };
};

TEST_F(MediaEntryLocalDataTest, ALocalCopyHoldsNothingOfItsOwnAndReadsThrough) {
  const auto copy = localCopy("S");

  EXPECT_EQ(copy->mediaId(), "S");
  // tags() and the own accessors show what the copy itself holds; fileId(), textFileId() and
  // tagValue() give the value after falling back to the master. A fresh copy is therefore empty in
  // the first group and complete in the second.
  EXPECT_TRUE(copy->tags().empty());
  EXPECT_FALSE(copy->ownCreationTime());
  EXPECT_FALSE(copy->ownFileId());
  EXPECT_FALSE(copy->ownTextFileId());
  EXPECT_EQ(copy->fileId(), "SRV-F");
  EXPECT_EQ(copy->textFileId(), "SRV-T");
  EXPECT_EQ(copy->tagValue(TaggableData::descriptionKey), "Server text");
  EXPECT_FALSE(copy->hasChangesToCommit(ChangeScope::all, false));
}

// A replaced own file stays until the object's file, which names it, is written again: a crash in between finds the
// entry's content where the object's file says. The master's files are never deleted.
TEST_F(MediaEntryLocalDataTest, SettingAFileIdDeletesOnlyTheOwnFileItReplacesOnceTheObjectsFileIsWritten) {
  // One scenario runs for recording, picture and text: set names the id, own reads the entry's own
  // id, and file maps an id to its path. Recording and picture share setFileId but live under
  // different paths.
  struct Case {
    const char* name;
    QString mediaId;
    std::function<void(MediaEntryLocalData&, const QString&)> set;
    std::function<std::optional<QString>(const MediaEntryLocalData&)> own;
    std::function<std::optional<QString>(const QString&)> file;
    QString masterId;
  };
  const std::vector<Case> cases{
      {"recording", "S", [](auto& entry, const QString& id) { entry.setFileId(id); },
       [](const auto& entry) { return entry.ownFileId(); }, AudioDataManager::recordingFileUrl, "SRV-F"},
      {"picture", "P", [](auto& entry, const QString& id) { entry.setFileId(id); },
       [](const auto& entry) { return entry.ownFileId(); }, MediaEntryData::avatarImageFileURL, "SRV-P"},
      {"text", "S", [](auto& entry, const QString& id) { entry.setTextFileId(id); },
       [](const auto& entry) { return entry.ownTextFileId(); }, MediaEntryData::textFileURL, "SRV-T"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto copy = localCopy(testCase.mediaId);
    const auto observer = std::make_shared<RecordingObserver>();
    copy->addObserver("test", observer);

    // Naming the file the master already has is no change: no own id is held, and no observer
    // hears of it even after the queue has run.
    testCase.set(*copy, testCase.masterId);
    drainMainQueue();
    EXPECT_FALSE(testCase.own(*copy));
    EXPECT_TRUE(observer->calls().empty());

    writeFile(testCase.file("B"), "mine");
    testCase.set(*copy, "B");
    EXPECT_EQ(testCase.own(*copy), "B");

    // Going back to the master's id drops the own one at once, while file B merely becomes due for
    // deletion at the next save.
    testCase.set(*copy, testCase.masterId);
    drainMainQueue();
    EXPECT_FALSE(testCase.own(*copy));
    EXPECT_TRUE(QFile::exists(*testCase.file("B"))) << "the object's file still names it";
    ASSERT_TRUE(localObject->saveToFile());
    EXPECT_FALSE(QFile::exists(*testCase.file("B")));
    EXPECT_TRUE(QFile::exists(*testCase.file(testCase.masterId)));
    // The two calls are the change to B and the change back. A third would mean that naming the
    // master's file at the start had counted as a change.
    EXPECT_EQ(observer->calls().size(), 2U);

    // A file replaced and then named again stays.
    writeFile(testCase.file("C"), "mine again");
    // The middle step makes C due for deletion. Naming it again must take that back, or the save
    // below would delete the very file the object now refers to.
    testCase.set(*copy, "C");
    testCase.set(*copy, testCase.masterId);
    testCase.set(*copy, "C");
    ASSERT_TRUE(localObject->saveToFile());
    EXPECT_TRUE(QFile::exists(*testCase.file("C")));
  }
}

// Saved in the background, the object's file is on disk only some time after it was handed over: the file it
// replaced goes once the write is done, and stays while the object's file on disk still names it.
TEST_F(MediaEntryLocalDataTest, SavedInTheBackgroundAReplacedFileGoesOnlyOnceTheObjectsFileIsOnDisk) {
  const auto copy = localCopy("S");
  const auto recording = [](const QString& id) { return *AudioDataManager::recordingFileUrl(id); };
  const auto objectFile = *localObject->filePath();

  writeFile(AudioDataManager::recordingFileUrl("B"), "mine");
  copy->setFileId("B");
  // This save puts B's name into the object's file on disk. Only then does the deletion of B have
  // to wait for another write.
  ASSERT_TRUE(localObject->saveToFile());
  copy->setFileId("SRV-F");
  ASSERT_TRUE(localObject->saveToFileInBackground());
  EXPECT_TRUE(QFile::exists(recording("B"))) << "handed over, not yet known to be on disk";
  FileStore::waitForBackgroundWrites();
  EXPECT_FALSE(QFile::exists(recording("B")));

  // A write that fails (a folder in the file's place) leaves the file on disk naming the replaced one.
  writeFile(AudioDataManager::recordingFileUrl("C"), "mine again");
  // C repeats the steps of B, but now the write that would release it is made to fail.
  copy->setFileId("C");
  ASSERT_TRUE(localObject->saveToFile());
  copy->setFileId("SRV-F");
  ASSERT_TRUE(FileStore::remove(objectFile));
  ASSERT_TRUE(QDir().mkdir(objectFile));
  // True here says only that the write was handed over; that it fails shows later, in the
  // background.
  ASSERT_TRUE(localObject->saveToFileInBackground());
  FileStore::waitForBackgroundWrites();
  EXPECT_TRUE(QFile::exists(recording("C")));
  // With the folder gone the next write can succeed. It also has to carry out the deletion of C,
  // which must have outlasted the failed attempt.
  ASSERT_TRUE(QDir().rmdir(objectFile));
  ASSERT_TRUE(localObject->saveToFileInBackground()) << "out of sync again after the failed write";
  FileStore::waitForBackgroundWrites();
  EXPECT_FALSE(QFile::exists(recording("C")));
}

TEST_F(MediaEntryLocalDataTest, SettingAPictureStoresItUnderANewIdAndRemovingItHidesTheMasters) {
  const auto speak = localCopy("S");
  // A spoken entry refuses a picture, even the removal of one, and its file id stays untouched.
  // Otherwise the call would hide the server's recording.
  EXPECT_FALSE(speak->setAvatarImage(std::nullopt));
  EXPECT_FALSE(speak->ownFileId());

  const auto picture = localCopy("P");
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(picture->setAvatarImage(image));
  const QString firstId = picture->fileId();
  // File ids are UUIDs in upper case without braces, while QUuid's default text form is lower case
  // with braces.
  EXPECT_TRUE(
      QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(firstId).hasMatch());
  ASSERT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(firstId)));
  EXPECT_EQ(picture->avatarImage()->size(), QSize(4, 4));

  // Removal leaves an own value in place rather than none. Were the own id dropped instead,
  // fileId() would fall through to SRV-P and the server's picture would show again.
  ASSERT_TRUE(picture->setAvatarImage(std::nullopt));
  EXPECT_EQ(picture->ownFileId(), "");
  EXPECT_EQ(picture->fileId(), "");
  EXPECT_FALSE(picture->avatarImage());
  EXPECT_TRUE(picture->hasChangesToCommit(ChangeScope::all, false));
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(firstId))) << "the object's file still names it";
  ASSERT_TRUE(localObject->saveToFile());
  EXPECT_FALSE(QFile::exists(*MediaEntryData::avatarImageFileURL(firstId)));
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL("SRV-P")));
}

TEST_F(MediaEntryLocalDataTest, APictureIsDecodedAtTheSizeItMustCoverUnlessTheFileIsSmaller) {
  struct Case {
    const char* name;
    QSize file;
    QSize covered;
    QSize decoded;
  };
  // Covering means that both sides reach the asked size. For 800x600 and 44x44 the larger factor,
  // 44/600, decides: 600 becomes 44 and 800 becomes about 58.7. A picture is not enlarged: with a
  // height of 30 below 44, 800x30 keeps its scale, and its width is cut to four times 44, which is
  // 176. At 150x30 the width is within 176, so nothing is cut. An empty covered size is a default
  // QSize, which is invalid and stands for no size asked.
  const std::vector<Case> cases{
      {"whole picture when no size is asked", {800, 600}, {}, {800, 600}},
      {"a large landscape picture covers a square", {800, 600}, {44, 44}, {58, 44}},
      {"a large portrait picture covers a square", {600, 800}, {44, 44}, {44, 58}},
      {"a picture smaller than the size stays whole", {30, 20}, {44, 44}, {30, 20}},
      {"a picture smaller in one side keeps its middle four places long", {800, 30}, {44, 44}, {176, 30}},
      {"a picture smaller in one side and not too long stays whole", {150, 30}, {44, 44}, {150, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture(c.file, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The first two cases have the same dimensions and so share one file, written twice with the
    // same picture.
    const QString fileId = QStringLiteral("PIC-%1x%2").arg(c.file.width()).arg(c.file.height());
    writeFile(MediaEntryData::avatarImageFileURL(fileId), FileStore::jpegData(picture));
    const auto entry = newEntry(MediaType::avatar, fileId, std::nullopt);
    const auto decoded = entry->loadAvatarImage(c.covered);
    // Must stop the test on failure, as the lines below dereference the result.
    ASSERT_TRUE(decoded.has_value());
    // One pixel of tolerance absorbs the rounding of sides such as 58.7.
    EXPECT_NEAR(decoded->width(), c.decoded.width(), 1);
    EXPECT_NEAR(decoded->height(), c.decoded.height(), 1);
    // JPEG is lossy, so the colour is compared within 4 steps. A blank or black image would be far
    // off.
    EXPECT_NEAR(decoded->pixelColor(decoded->width() / 2, decoded->height() / 2).green(), QColor(Qt::darkCyan).green(), 4)
        << "the picture itself, not an empty one";
  }
  writeFile(MediaEntryData::avatarImageFileURL("BROKEN"), "not a picture");
  EXPECT_FALSE(newEntry(MediaType::avatar, "BROKEN", std::nullopt)->loadAvatarImage({44, 44}).has_value());
}

TEST_F(MediaEntryLocalDataTest, ServerMessagesCarryTheOwnFilesAndFailForAFileThatCannotBeRead) {
  const auto entry = newEntry(MediaType::speak, QStringLiteral("F1"), QStringLiteral("T1"));
  writeFile(AudioDataManager::recordingFileUrl("F1"), "recording");
  writeFile(MediaEntryData::textFileURL("T1"), QString("Grüße").toUtf8());

  // The coding context decides: written to the object's file, an entry only names its files, while
  // a server message carries their contents, the recording as base64 and the text as a plain
  // string. The umlaut shows that the text is read as UTF-8.
  QJsonObject file;
  entry->encode(file, CodingContext::file());
  EXPECT_FALSE(file.contains("fileData"));
  EXPECT_FALSE(file.contains("textData"));
  QJsonObject message;
  entry->encode(message, CodingContext::serverMessage());
  EXPECT_EQ(message.value("fileData"), QString::fromLatin1(QByteArray("recording").toBase64()));
  EXPECT_EQ(message.value("textData"), "Grüße");

  // A master's file is the server's already and never travels.
  QJsonObject copyMessage;
  localCopy("S")->encode(copyMessage, CodingContext::serverMessage());
  EXPECT_FALSE(copyMessage.contains("fileData"));
  EXPECT_FALSE(copyMessage.contains("textData"));

  // Each turn takes away one of the two files and puts it back at the end, so the failure can come
  // only from the file named in the trace.
  for (const auto& missing : {AudioDataManager::recordingFileUrl("F1"), MediaEntryData::textFileURL("T1")}) {
    SCOPED_TRACE(missing->toStdString());
    const QByteArray kept = content(missing);
    QFile::remove(*missing);
    QJsonObject failing;
    // encode throws when a file cannot be read. commitChanges has to turn that into false and send
    // nothing, since an entry published without its content would be incomplete on the server.
    EXPECT_THROW(entry->encode(failing, CodingContext::serverMessage()), std::exception);
    sent.clear();
    EXPECT_FALSE(entry->commitChanges(ChangeScope::all, false, emitMessage));
    EXPECT_TRUE(sent.empty());
    writeFile(missing, kept);
  }
}

TEST_F(MediaEntryLocalDataTest, ANewEntryIsPublishedWithAddNewAndLinkedToTheServersEntryWhenAccepted) {
  const auto entry = newEntry(MediaType::avatar, QStringLiteral("F1"), std::nullopt);
  writeFile(MediaEntryData::avatarImageFileURL("F1"), "picture");
  entry->setTagValue(TaggableData::descriptionKey, "Front");
  EXPECT_EQ(entry->tagValue(MediaEntryData::mediaTypeKey), "avatar");
  EXPECT_TRUE(entry->ownCreationTime());
  // An entry without a master is itself the change, so it belongs to the entry's own scope and not
  // to its sub-items.
  EXPECT_TRUE(entry->hasChangesToCommit(ChangeScope::own, false));
  EXPECT_FALSE(entry->hasChangesToCommit(ChangeScope::children, false));
  EXPECT_FALSE(entry->hasChangesToCommit(ChangeScope::all, true));

  ASSERT_TRUE(entry->commitChanges(ChangeScope::all, false, emitMessage));

  ASSERT_EQ(sent.size(), 1U);
  const auto& message = sent[0].message;
  // The path ends at the media container, because the server does not know the entry yet; its id
  // travels as the command's parameter. Changes to an existing entry are addressed to the entry
  // itself.
  EXPECT_EQ(sent[0].path, QStringList({"object:OBJ-1", "media"}));
  EXPECT_EQ(message->command, "addNew");
  EXPECT_EQ(message->commandParams, entry->mediaId());
  // The message text is the entry's JSON. It is decoded again below to build the server's entry,
  // so both carry the same id and file id.
  const QJsonObject json = QJsonDocument::fromJson(message->messageText().toUtf8()).object();
  EXPECT_EQ(json.value("fileData"), QString::fromLatin1(QByteArray("picture").toBase64()));

  // The server link applies the accepted entry before it reports the state.
  const auto accepted = MediaEntryServerData::create();
  accepted->decode(json, CodingContext::serverMessage());
  serverObject->mediaContainer()->addMediaEntry(accepted);
  // The answer makes the entry look up its counterpart among the server's media, link to it and
  // drop its own values. With the accepted entry not yet added there would be nothing to link to.
  message->setCommitState(ServerCommitState::commited);

  EXPECT_EQ(entry->master(), accepted);
  EXPECT_TRUE(entry->tags().empty());
  EXPECT_FALSE(entry->ownFileId());
  // The own id is gone, so F1 now comes from the master, which took it from the message.
  EXPECT_EQ(entry->fileId(), "F1");
  EXPECT_FALSE(entry->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(MediaEntryLocalDataTest, ACloneKeepsTheUsersOwnValuesAndCopiesTheFiles) {
  const auto source = localCopy("S");
  source->setTagValue(TaggableData::descriptionKey, "Mine");
  // Setting no value on a copy hides the master's comment "c". The clone has to respect that and
  // not bring the comment back.
  source->setTagValue(TaggableData::commentKey, std::nullopt);
  writeFile(MediaEntryData::textFileURL("T-OWN"), "my text");
  source->setTextFileId("T-OWN");

  const auto clone = MediaEntryLocalData::initClone(*source);

  EXPECT_NE(clone->mediaId(), source->mediaId());
  // With no master to read through to, the clone must hold the merged values as its own: the
  // description from the source, the language and kind from the server.
  EXPECT_FALSE(clone->master());
  EXPECT_FALSE(clone->parent());
  EXPECT_EQ(clone->creationTime(), source->creationTime());
  EXPECT_EQ(clone->tagValue(TaggableData::descriptionKey), "Mine");
  EXPECT_EQ(clone->tagValue(TaggableData::languageKey), "de");
  EXPECT_EQ(clone->tagValue(MediaEntryData::mediaTypeKey), "speak");
  EXPECT_FALSE(clone->tagValue(TaggableData::commentKey));
  ASSERT_TRUE(clone->ownFileId());
  ASSERT_TRUE(clone->ownTextFileId());
  // Files are copied under new ids even where the source reads the server's file. With a shared
  // file, replacing it in one entry would delete it for the other.
  EXPECT_NE(*clone->ownFileId(), "SRV-F");
  EXPECT_NE(*clone->ownTextFileId(), "T-OWN");
  EXPECT_EQ(content(AudioDataManager::recordingFileUrl(*clone->ownFileId())), "server recording");
  EXPECT_EQ(content(MediaEntryData::textFileURL(*clone->ownTextFileId())), "my text");
  EXPECT_TRUE(clone->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(MediaEntryLocalDataTest, ALocalCopyPublishesItsTagsMediaAndTextInThatOrder) {
  const auto copy = localCopy("S");
  copy->setTagValue(TaggableData::descriptionKey, "Mine");
  writeFile(AudioDataManager::recordingFileUrl("F-OWN"), "my recording");
  writeFile(MediaEntryData::textFileURL("T-OWN"), QString("Grüße").toUtf8());
  copy->setFileId("F-OWN");
  copy->setTextFileId("T-OWN");
  ASSERT_TRUE(copy->hasChangesToCommit(ChangeScope::all, false));

  // Sending does not clear the own values; they stay until the server's answer, so the entry still
  // counts as changed below.
  ASSERT_TRUE(copy->commitChanges(ChangeScope::all, false, emitMessage));

  EXPECT_EQ(commands(), QStringList({"setTags", "setMediaData", "setTextData"}));
  for (const auto& one : sent) EXPECT_EQ(one.path, QStringList({"object:OBJ-1", "media", "S"}));
  EXPECT_EQ(sent[1].message->commandParams, "F-OWN");
  // Recordings travel as base64 because a message holds text; the text file below goes as it is.
  EXPECT_EQ(sent[1].message->messageText(), QString::fromLatin1(QByteArray("my recording").toBase64()));
  EXPECT_EQ(sent[1].message->description, "Set media data " + overview(*copy));
  EXPECT_EQ(sent[2].message->commandParams, "T-OWN");
  EXPECT_EQ(sent[2].message->messageText(), "Grüße");
  EXPECT_EQ(sent[2].message->description, "Set text file " + overview(*copy));
  // The changes are still held, as no answer has come. False results from the scope alone, since
  // an entry's tags and files are not sub-items.
  EXPECT_FALSE(copy->commitChanges(ChangeScope::children, false, emitMessage));
}

TEST_F(MediaEntryLocalDataTest, ARemovedPictureIsSentAsEmptyMediaDataButAMissingFileIsNotSentAtAll) {
  const auto picture = localCopy("P");
  picture->setAvatarImage(std::nullopt);
  // A removed picture is a change with no content to read, so the message goes out without any and
  // the commit succeeds. An id whose file is missing, as below, counts as a failure.
  ASSERT_TRUE(picture->commitChanges(ChangeScope::all, false, emitMessage));
  ASSERT_EQ(commands(), QStringList({"setMediaData"}));
  EXPECT_EQ(sent[0].message->commandParams, "");
  EXPECT_EQ(sent[0].message->messageText(), "");

  sent.clear();
  const auto copy = localCopy("S");
  copy->setTagValue(TaggableData::descriptionKey, "Mine");
  // No file is written for these two ids, so reading them must fail.
  copy->setFileId("GONE");
  copy->setTextFileId("GONE-TOO");
  LogCapture log;
  EXPECT_FALSE(copy->makeSetMediaDataMessage(emitMessage));
  EXPECT_FALSE(copy->makeSetTextDataMessage(emitMessage));
  // The tags are sent although the files cannot be, and the result is false because part of the
  // changes stayed behind.
  EXPECT_FALSE(copy->commitChanges(ChangeScope::all, false, emitMessage));
  EXPECT_EQ(commands(), QStringList({"setTags"}));
  EXPECT_TRUE(log.contains("Media file GONE of media entry S cannot be read"));

  sent.clear();
  // This copy is not added to any container. Its file is readable, but without a parent there is
  // no path to address the server entry with, so nothing is sent.
  const auto loose = MediaEntryLocalData::initLocalCopy(serverEntry("S"));
  writeFile(AudioDataManager::recordingFileUrl("F-LOOSE"), "recording");
  loose->setFileId("F-LOOSE");
  EXPECT_FALSE(loose->makeSetMediaDataMessage(emitMessage));
  EXPECT_TRUE(sent.empty());
}

TEST_F(MediaEntryLocalDataTest, FileMessageAnswersDropWhatTheServerTookOverAndAlwaysMarkTheEntryChanged) {
  struct Case {
    ServerCommitState state;
    bool dropped;
  };
  const std::vector<Case> cases{
      {ServerCommitState::commited, true}, {ServerCommitState::pending, false}, {ServerCommitState::failed, false}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(static_cast<int>(testCase.state));
    const auto copy = localCopy("S");
    // An id per state keeps the file of one case from satisfying the checks of the next.
    const QString fileId = "F-" + QString::number(static_cast<int>(testCase.state));
    writeFile(AudioDataManager::recordingFileUrl(fileId), "my recording");
    copy->setFileId(fileId);
    sent.clear();
    ASSERT_TRUE(copy->commitChanges(ChangeScope::all, false, emitMessage));
    ASSERT_EQ(sent.size(), 1U);
    // Marks the object as saved, so that the check at the end can only be met by the answer and
    // not by the earlier setFileId.
    localObject->setSyncWithFile(true);
    // Only an accepted message reaches the server's entry, and before the state is reported. The
    // own id can then be dropped while fileId() still gives the same id through the master.
    if (testCase.dropped) serverEntry("S")->applyMessage(sent[0].message);

    sent[0].message->setCommitState(testCase.state);

    EXPECT_EQ(copy->ownFileId().has_value(), !testCase.dropped);
    EXPECT_EQ(copy->fileId(), fileId);
    // The file must outlive the dropped own id, as the server's entry now names it.
    EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl(fileId)));
    EXPECT_FALSE(localObject->isSyncWithFile());
  }
}

TEST_F(MediaEntryLocalDataTest, DroppingSyncedValuesKeepsOnlyWhatDiffersFromTheServer) {
  struct Case {
    const char* name;
    QString mediaId;
    QString ownFileId;
    ChangeScope scope;
    std::optional<QString> kept;
  };
  // An own id is dropped when it says the same as the server: SRV-F equals the server's id, and an
  // entry without a file matches N, which has none. MINE differs and stays, and so does a removal
  // that hides the server's recording. The children scope leaves even the equal SRV-F alone.
  const std::vector<Case> cases{
      {"the server's id", "S", "SRV-F", ChangeScope::all, std::nullopt},
      {"another id", "S", "MINE", ChangeScope::all, "MINE"},
      {"no file where the server has none", "N", "", ChangeScope::own, std::nullopt},
      {"removed where the server has one", "S", "", ChangeScope::all, ""},
      {"sub-items only", "S", "SRV-F", ChangeScope::children, "SRV-F"},
  };
  serverObject->mediaContainer()->addMediaEntry(MediaEntryServerData::create("N"));
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto copy = HeldEntry::create(testCase.mediaId, testCase.ownFileId);
    copy->setMaster(serverEntry(testCase.mediaId));
    copy->setTagValue(TaggableData::commentKey, "mine");
    // Equal to the server's description, so it has to go, while the comment "mine" differs from
    // "c" and stays.
    copy->holdTag(TaggableData::descriptionKey, "Server text");

    copy->dropSyncedValues(testCase.scope, serverEntry(testCase.mediaId));

    EXPECT_EQ(copy->ownFileId(), testCase.kept);
    // N has no such tags on the server and the children scope touches nothing, so the tag result
    // is checked for the other cases only.
    if (testCase.mediaId == "S" && testCase.scope != ChangeScope::children) {
      EXPECT_EQ(copy->tags(), TaggableData::Tags({{"Comment", "mine"}}));
    }
    // Dropping an own id equal to the server's must not delete the file behind it, which the
    // master still uses.
    EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl("SRV-F")));
  }
}

TEST_F(MediaEntryLocalDataTest, RevertingALocalCopyRestoresTheServersStateAndRemovesANewEntry) {
  const auto copy = localCopy("S");
  copy->setTagValue(TaggableData::descriptionKey, "Mine");
  writeFile(AudioDataManager::recordingFileUrl("F-OWN"), "my recording");
  writeFile(MediaEntryData::textFileURL("T-OWN"), "my text");
  copy->setFileId("F-OWN");
  copy->setTextFileId("T-OWN");

  // The own files and tags are not sub-items, so this scope must leave them as they are.
  copy->revertChanges(ChangeScope::children);
  EXPECT_EQ(copy->ownFileId(), "F-OWN");

  copy->revertChanges(ChangeScope::all);
  EXPECT_TRUE(copy->tags().empty());
  EXPECT_FALSE(copy->ownFileId());
  EXPECT_FALSE(copy->ownTextFileId());
  EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl("F-OWN"))) << "the object's file still names it";
  ASSERT_TRUE(localObject->saveToFile());
  EXPECT_FALSE(QFile::exists(*AudioDataManager::recordingFileUrl("F-OWN")));
  EXPECT_FALSE(QFile::exists(*MediaEntryData::textFileURL("T-OWN")));
  EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl("SRV-F")));
  EXPECT_FALSE(copy->hasChangesToCommit(ChangeScope::all, false));

  const auto picture = localCopy("P");
  picture->setAvatarImage(std::nullopt);
  picture->revertChanges(ChangeScope::all);
  EXPECT_EQ(picture->ownFileId(), "");

  const auto container = MediaContainerLocalData::create();
  auto added = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, std::nullopt);
  // Read beforehand, because the pointer is already empty when the table is searched. A new entry
  // has no server state to return to, so reverting takes it out of its container.
  const QString addedId = added->mediaId();
  container->addMediaEntry(added);
  added->revertChanges(ChangeScope::children);
  added.reset();
  EXPECT_FALSE(container->mediaEntryTable().contains(addedId));
}

// Entries of one container with a creation time and a creator, so that only their kind's rules speak.
class MediaEntryConsistencyTest : public ::testing::Test {
 protected:
  std::shared_ptr<MediaEntryLocalData> entry(const std::map<QString, QString>& tags,
                                             std::optional<QString> fileId = std::nullopt) {
    const auto made = MediaEntryLocalData::initNew(MediaType::speak, std::move(fileId), std::nullopt);
    // initNew sets a kind, which is removed here so that a case without a MediaType tag really has
    // none. The case's tags come last and can set it again.
    made->setTagValue(MediaEntryData::mediaTypeKey, std::nullopt);
    made->setTagValue(TaggableData::creatorIdKey, "U-1");
    for (const auto& [key, value] : tags) made->setTagValue(key, value);
    container->addMediaEntry(made);
    return made;
  }
  std::vector<ConsistencyCheckProtocol::Issue> check(MediaEntryLocalData& checked, ChangeScope scope,
                                                     ConsistencyState& state) {
    std::vector<ConsistencyCheckProtocol::Issue> issues;
    state = checked.checkConsistency(scope, [&](const auto& issue) { issues.push_back(issue); });
    // The check runs a second time without a listener: the callback is optional, and the result
    // must not depend on it.
    EXPECT_EQ(checked.checkConsistency(scope, {}), state);
    return issues;
  }

  // Holds a soundtrack and its parent together, so that the parent can be found by the id in the
  // soundtrack's tag.
  std::shared_ptr<MediaContainerLocalData> container = MediaContainerLocalData::create();
};

TEST_F(MediaEntryConsistencyTest, EachKindIsCheckedByItsOwnRules) {
  using enum ConsistencyState;
  struct Case {
    const char* name;
    std::map<QString, QString> tags;
    std::optional<QString> parentLanguage;
    std::vector<std::pair<ConsistencyState, QString>> issues;
    ConsistencyState result;
  };
  // The result is the worst of the issues found: a warning for the missing kind and an error for
  // the missing language give an error. A soundtrack takes its language from its parent, so one of
  // its own is a warning under a "de" parent. Under an "independent" parent there is none to take,
  // and leaving it out is an error. The URL scheme is compared with regard to case, so "HTTPS"
  // fails like "ftp".
  const std::vector<Case> cases{
      {"web link", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org/a"}}, {}, {}, ok},
      {"web link in upper case",
       {{"MediaType", "webLink"}, {"LinkUrl", "HTTPS://example.org"}},
       {},
       {{error, "consistBadUrlProtocolFormat"}},
       error},
      {"web link of another scheme",
       {{"MediaType", "webLink"}, {"LinkUrl", "ftp://example.org"}},
       {},
       {{error, "consistBadUrlProtocolFormat"}},
       error},
      {"web link without address", {{"MediaType", "webLink"}}, {}, {{error, "consistUrlNotSetFormat"}}, error},
      {"picture without file", {{"MediaType", "avatar"}}, {}, {{error, "consistAvatarFileNotSetFormat"}}, error},
      {"relation without object", {{"MediaType", "relatedObj"}}, {}, {{error, "consistRelatedNotSetFormat"}}, error},
      {"plan", {{"MediaType", "plan"}}, {}, {}, ok},
      {"no kind, no language",
       {},
       {},
       {{warning, "consistNoMediaTypeFormat"}, {error, "consistLanguageNotSetFormat"}},
       error},
      {"spoken text with language", {{"MediaType", "speak"}, {"Language", "en"}}, {}, {}, ok},
      {"soundtrack of a German text with its own language",
       {{"MediaType", "speak"}, {"Language", "en"}},
       "de",
       {{warning, "consistLanguageNotResetFormat"}},
       warning},
      {"soundtrack of a German text", {{"MediaType", "textDoc"}}, "de", {}, ok},
      {"soundtrack of a language-independent text",
       {{"MediaType", "speak"}},
       "independent",
       {{error, "consistLanguageNotSetFormat"}},
       error},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto tags = testCase.tags;
    if (testCase.parentLanguage) {
      // The parent's id is made at run time, so the tag is added here and cannot stand in the
      // table.
      const auto parent = entry({{"MediaType", "speak"}, {"Language", *testCase.parentLanguage}});
      tags[MediaEntryData::parentSoundtrackKey] = parent->mediaId();
    }
    const auto checked = entry(tags);
    ConsistencyState state = ok;
    const auto issues = check(*checked, ChangeScope::all, state);

    EXPECT_EQ(state, testCase.result);
    // Must stop the test when the counts differ, since the loop below indexes both lists together.
    ASSERT_EQ(issues.size(), testCase.issues.size());
    const QString kind = MediaEntryData::rawValue(checked->mediaType());
    for (size_t index = 0; index < issues.size(); ++index) {
      const auto& [expectedState, key] = testCase.issues[index];
      // The language messages are filled with kind and display text, the others from the entry
      // itself.
      const QString expected = key.startsWith("consistLanguage")
                                   ? ConsistencyCheckProtocol::issueMessage(key, QStringList{kind, overview(*checked)})
                                   : ConsistencyCheckProtocol::issueMessage(key, *checked);
      EXPECT_EQ(issues[index].state, expectedState);
      EXPECT_EQ(issues[index].message, expected);
    }
  }
}

TEST_F(MediaEntryConsistencyTest, OnlyTheOwnScopesAreCheckedAndTheCommonCheckComesFirst) {
  // A bare entry lacks everything: creation time and creator give the two common issues, which
  // come first, and kind and language give the other two, four in all.
  const auto checked = MediaEntryLocalData::create();
  ConsistencyState state = ConsistencyState::ok;
  EXPECT_TRUE(check(*checked, ChangeScope::children, state).empty());
  EXPECT_EQ(state, ConsistencyState::ok);

  const auto issues = check(*checked, ChangeScope::own, state);
  ASSERT_EQ(issues.size(), 4U);
  EXPECT_EQ(issues[0].message, ConsistencyCheckProtocol::issueMessage("consistCreationTimeNotSetFormat", *checked));
  EXPECT_EQ(issues[1].message, ConsistencyCheckProtocol::issueMessage("consistCreatorNotSetFormat", *checked));
}

TEST_F(MediaEntryConsistencyTest, RepairsSetTheKindAndTheLanguage) {
  const auto settings = SettingsManager::shared();
  struct Case {
    const char* name;
    std::map<QString, QString> tags;
    std::optional<QString> presetLanguage;
    std::vector<SettingsManager::LanguageInfo> languages;
    std::optional<QString> kind;
    std::optional<QString> language;
  };
  // The language is looked for in order: the recording presets, then the first of the user's
  // languages, then English. In the first case "fr" wins over "it"; in the second there is no
  // preset, so "it" is taken. For a soundtrack under a "de" parent the repair removes the language
  // instead.
  const std::vector<Case> cases{
      {"no kind, the recording presets' language", {}, "fr", {{"it", "it"}}, "speak", "fr"},
      {"the user's first language", {{"MediaType", "textDoc"}}, std::nullopt, {{"it", "it"}}, "textDoc", "it"},
      {"English at last", {{"MediaType", "speak"}}, std::nullopt, {}, "speak", "en"},
      {"a soundtrack's own language",
       {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "?"}},
       std::nullopt,
       {},
       "speak",
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // The settings are shared between the cases, so each one sets both sources, if only to clear
    // what the case before left.
    settings->recordingPresets()->setTagValue(TaggableData::languageKey, testCase.presetLanguage);
    settings->setLanguages(testCase.languages);
    auto tags = testCase.tags;
    // The "?" in the table only marks that a parent is wanted; the id of a real one replaces it
    // here.
    if (tags.contains("ParentSoundtrack"))
      tags["ParentSoundtrack"] = entry({{"MediaType", "speak"}, {"Language", "de"}})->mediaId();
    const auto checked = entry(tags);
    ConsistencyState state = ConsistencyState::ok;
    // The issues are collected before the first repair runs, so a repair cannot disturb the check
    // that found it. The first case has two to carry out, for the kind and for the language.
    for (const auto& issue : check(*checked, ChangeScope::all, state)) {
      ASSERT_TRUE(issue.repair);
      issue.repair();
    }

    EXPECT_EQ(checked->tagValue(MediaEntryData::mediaTypeKey), testCase.kind);
    EXPECT_EQ(checked->tagValue(TaggableData::languageKey), testCase.language);
    // A repair counts only if a new check finds nothing more, warnings included.
    EXPECT_EQ(checked->checkConsistency(ChangeScope::all, {}), ConsistencyState::ok);
  }
}

}  // namespace

}  // namespace media_entry_local_data_test
