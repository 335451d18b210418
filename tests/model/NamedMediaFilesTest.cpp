#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaContainerServerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace named_media_files_test {

namespace {

QString recording(const QString& fileId) { return *MediaEntryData::recordingFileURL(fileId); }
QString text(const QString& fileId) { return *MediaEntryData::textFileURL(fileId); }

void writeFile(const QString& path) { ASSERT_TRUE(FileStore::writeAtomically(path, "content")); }

QString objectFile(const QString& objectId, const QString& suffix) {
  return QDir(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects))
      .filePath(objectId + suffix);
}

// The file ids the object's file on disk names whose files are not on disk: after a crash, what they held is lost.
QStringList missingNamedFiles(const QString& path) {
  const auto json = QJsonDocument::fromJson(FileStore::read(path).value_or(QByteArray())).object();
  QStringList missing;
  for (const auto& value : json.value("mediaEntries").toObject()) {
    const QJsonObject entry = value.toObject();
    const auto kind = MediaEntryData::mediaTypeFromRawValue(entry["tags"].toObject()["MediaType"].toString());
    const QString fileId = entry["fileId"].toString();
    const QString textFileId = entry["textFileId"].toString();
    const auto filePath = kind && MediaEntryData::isPictureType(*kind) ? MediaEntryData::avatarImageFileURL(fileId)
                                                                       : MediaEntryData::recordingFileURL(fileId);
    if (!fileId.isEmpty() && !QFile::exists(*filePath)) missing << fileId;
    if (!textFileId.isEmpty() && !QFile::exists(text(textFileId))) missing << textFileId;
  }
  return missing;
}

QJsonObject spokenEntry(const QString& mediaId, const QString& fileId, const QString& textFileId) {
  return {{"mediaId", mediaId},    {"fileId", fileId},   {"textFileId", textFileId}, {"creationTime", QJsonValue()},
          {"serverRevision", 1},   {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}};
}

std::shared_ptr<ObjectServerData> storeServerObject(const QString& objectId, const QJsonObject& entries) {
  auto object = ObjectServerData::create();
  object->decode({{"objectId", objectId},
                  {"creationTime", QJsonValue()},
                  {"tags", QJsonObject{}},
                  {"activators", QJsonObject{}},
                  {"mediaEntries", entries},
                  {"serverRevision", 1}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return object;
}

// The automatic save's object step, until its files are on disk.
void save() {
  WorldLocalData::shared()->saveInBackground();
  FileStore::waitForBackgroundWrites();
}

class NamedMediaFilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
  }

  // One of the user's own objects, never published, with a spoken entry "E" holding the recording and the text given.
  static std::shared_ptr<ObjectLocalData> ownObject(const QString& fileId, const QString& textFileId) {
    const auto object = ObjectLocalData::create();
    object->mediaContainer()->addMediaEntry(MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, fileId,
                                                                         textFileId));
    WorldLocalData::shared()->addObject(object);
    return object;
  }

  TemporaryHome _home;
};

}  // namespace

// Whichever way a file stops being named, the object's file on disk names it until it is written again: a kill in
// between must find every file that file names. Once it is written, the file nobody names goes.
TEST_F(NamedMediaFilesTest, AFileGoesOnlyOnceNoObjectFileOnDiskNamesIt) {
  struct Case {
    const char* way;
    // Makes the object, saved, and answers its file; the change then stops naming the file.
    std::function<QString()> make;
    std::function<void()> change;
    QString unnamed;
  };
  std::shared_ptr<ObjectLocalData> own;
  const std::vector<Case> cases{
      {"an own entry removed by its author",
       [&] {
         own = ownObject("REC-OWN", "TXT-OWN");
         return *own->filePath();
       },
       [&] {
         const auto media = std::static_pointer_cast<MediaContainerLocalData>(own->mediaContainer());
         ASSERT_TRUE(media->removeMediaEntry(own->mediaContainer()->mediaEntryTable().begin()->first));
       },
       recording("REC-OWN")},
      {"an entry replaced by another of the same id",
       [] {
         storeServerObject("REPLACED", {{"M1", spokenEntry("M1", "REC-KEPT", "TXT-OLD")}});
         return objectFile("REPLACED", WorldData::serverObjectSuffix);
       },
       [] {
         const auto media = std::static_pointer_cast<MediaContainerServerData>(
             WorldServerData::shared()->findObject("REPLACED")->mediaContainer());
         media->applyMessage(CodableTextMessage::create(
             "addNew", "M1", QJsonDocument(spokenEntry("M1", "REC-KEPT", "TXT-NEW")).toJson()));
       },
       text("TXT-OLD")},
      {"a server object's next revision that drops a file",
       [] {
         storeServerObject("REVISED", {{"M1", spokenEntry("M1", "REC-1", "")}, {"M2", spokenEntry("M2", "REC-2", "")}});
         return objectFile("REVISED", WorldData::serverObjectSuffix);
       },
       [] { storeServerObject("REVISED", {{"M1", spokenEntry("M1", "REC-1", "")}}); },
       recording("REC-2")},
  };
  for (const char* fileId : {"REC-OWN", "REC-KEPT", "REC-1", "REC-2"}) writeFile(recording(fileId));
  for (const char* fileId : {"TXT-OWN", "TXT-OLD", "TXT-NEW"}) writeFile(text(fileId));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    const QString file = c.make();
    save();
    ASSERT_TRUE(QFile::exists(file));

    c.change();
    EXPECT_EQ(missingNamedFiles(file), QStringList());
    EXPECT_TRUE(QFile::exists(c.unnamed));

    save();
    EXPECT_EQ(missingNamedFiles(file), QStringList());
    EXPECT_FALSE(QFile::exists(c.unnamed));
  }
}

// The object goes while the write of its file has not come through (dropped with the removal, or failed): the
// recording its entry replaced before that write goes with the object, as the entry's own does.
TEST_F(NamedMediaFilesTest, AReplacedFileGoesWithAnObjectRemovedBeforeItsWriteCameThrough) {
  writeFile(recording("REC-FIRST"));
  writeFile(recording("REC-SECOND"));
  const auto object = ownObject("REC-FIRST", "");
  save();
  const auto entry =
      std::static_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntryTable().begin()->second);
  entry->setFileId("REC-SECOND");
  const QString file = *object->filePath();
  ASSERT_TRUE(FileStore::remove(file));
  ASSERT_TRUE(QDir().mkdir(file));

  WorldLocalData::shared()->saveInBackground();
  ASSERT_TRUE(WorldLocalData::shared()->removeObject(object->objectId()));
  FileStore::waitForBackgroundWrites();
  drainMainQueue();

  EXPECT_FALSE(QFile::exists(recording("REC-SECOND")));
  EXPECT_FALSE(QFile::exists(recording("REC-FIRST")));
  QDir().rmdir(file);
}

}  // namespace named_media_files_test
