/*
 * Exercises how an object is saved to, loaded from and deleted with its JSON file in the objects
 * directory. Tests build an object, save it, and then either load it into a second object or
 * inspect the raw JSON and the files on disk. A sync flag runs through all of it: a successful
 * save or load sets it, a user change clears it, and a save writes only while it is clear.
 * Unusable input must leave the object untouched and its content preserved under the suffix
 * ".damaged". Older JSON forms are checked with fixture files that are loaded, saved again and
 * searched for old keys.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/AcquisitionInfo.h"
#include "model/ObjectData.h"
#include "model/TestObjectData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

namespace object_file_test {

namespace {

// Each test works in a fresh application home.
class ObjectFileTest : public ::testing::Test {
 protected:
  // The reset makes the next use build a new manager, which then works in this test's home and not
  // in the previous one.
  void SetUp() override { SharedInstance<FileSystemManager>::reset(); }
  void TearDown() override { SharedInstance<FileSystemManager>::reset(); }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the manager
  // created between the two resets does not outlive its directory.
  TemporaryHome _home;

  static QString objectsDir() {
    return FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects);
  }
  // The extension is the one TestObjectData uses for its files; the name before it is the object
  // id.
  static QString objectFile(const QString& objectId) { return objectsDir() + "/" + objectId + ".test.json"; }
  // A missing or unparsable file gives an empty object. A check that a key is absent therefore
  // proves something only once the file is known to exist.
  static QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(FileStore::read(path).value_or(QByteArray())).object();
  }
  // Returns void because ASSERT needs it. A failure is recorded, but the calling test goes on.
  static void writeFile(const QString& path, const QByteArray& data) {
    ASSERT_TRUE(FileStore::writeAtomically(path, data));
  }
  // Sorted because the iterator promises no order, and the lists are compared before and after an
  // operation.
  static QStringList allFiles(const QString& root) {
    QStringList files;
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) files.append(it.next());
    files.sort();
    return files;
  }

  // A trained-picture activator; its acquisition data only comes in through its JSON form.
  static std::shared_ptr<ActivatorData> sightActivator(const QString& id) {
    auto info = AcquisitionInfo::create();
    info->objectFovSize = 0.4;
    info->headingAccuracy = 0.1;
    QJsonObject acquisition;
    // Encoding a real acquisition keeps the JSON in step with the format that decode expects,
    // instead of repeating its keys here.
    ActivatorData::AcquisitionData::create(*info, QPointF(120, 80), 60.5F)->encode(acquisition);
    auto activator = ActivatorData::create();
    activator->decode({{"activatorId", id},
                       {"creationTime", 700000000.25},
                       {"tags", QJsonObject{{"ActivatorType", "sight"}}},
                       {"acquisitionData", acquisition}},
                      CodingContext::file());
    return activator;
  }

  static std::shared_ptr<ActivatorData> taggedActivator(const QString& id, const TaggableData::Tags& tags) {
    auto activator = ActivatorData::create(id);
    for (const auto& [key, value] : tags) activator->setTagValue(key, value);
    return activator;
  }

  // Activators and media entries of every kind, a removal marker of each, and the tagged-data fields.
  static std::shared_ptr<TestObjectData> everyKindObject() {
    // The null tag and the null entries for markers are included on purpose: they must come back
    // as null and not disappear.
    auto object = TestObjectData::create("EVERY-KIND", ObjectData::ObjectClass::museum);
    object->setCreationTime(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    object->setContentRank(0.75);
    object->setOwnTag("Description", "Town hall");
    object->setOwnTag("Comment", std::nullopt);
    object->addActivator(sightActivator("A-SIGHT"));
    object->addActivator(taggedActivator("A-CODE", {{"ActivatorType", "code"}, {"ForeignCode", "4006381333931"}}));
    // A code activator without a foreign code, to cover the form in which that tag is absent.
    object->addActivator(taggedActivator("A-OWNCODE", {{"ActivatorType", "code"}}));
    object->addActivator(
        taggedActivator("A-LOCATION", {{"ActivatorType", "location"}, {"ObjectCoords", "lat:48.1,lon:11.5,rad:40.0"}}));
    object->addActivator(taggedActivator(
        "A-BEACON",
        {{"ActivatorType", "location"}, {"BeaconId", "17"}, {"BeaconsCount", "3"}, {"BeaconSignal", "-70"}}));
    object->addActivator(taggedActivator(
        "A-DIRECTION", {{"ActivatorType", "direction"}, {"ObjectCoords", "lat:48.2,lon:11.6,rad:5.0"}}));
    object->addActivator(
        taggedActivator("A-DRIVE", {{"ActivatorType", "driveThru"}, {"ObjectCoords", "lat:48.3,lon:11.7,rad:9.0"}}));
    object->addActivator(taggedActivator("A-SPOT", {{"ActivatorType", "location"}, {"ActivationObjectId", "SPOT"}}));
    object->addRemovalMarker("A-REMOVED");

    // The suffix takes the index before it is raised and the time takes it after: the first entry
    // is "M0" with second 1600000001. Different times let a mix-up between entries show.
    int index = 0;
    for (const char* kind : {"speak", "textDoc", "avatar", "plan", "webLink", "relatedObj", "icon"}) {
      const QString suffix = QString::number(index++);
      auto entry = MediaEntryData::create("M" + suffix, "T" + suffix, "F" + suffix);
      entry->setTagValue("MediaType", QString(kind));
      entry->setCreationTime(QDateTime::fromSecsSinceEpoch(1600000000 + index, Qt::UTC));
      object->mediaContainer()->addMediaEntry(entry);
    }
    // Adding a marker directly is possible on the test container. The cast is unchecked and relies
    // on TestObjectData having created a container of that type.
    std::static_pointer_cast<TestMediaContainer>(object->mediaContainer())->addMarker("M-REMOVED");
    return object;
  }
};

TEST_F(ObjectFileTest, EveryKindOfActivatorAndMediaEntryIsWrittenAndReadBackEqual) {
  const auto original = everyKindObject();
  ASSERT_TRUE(original->saveToFile());
  EXPECT_TRUE(original->isSyncWithFile());
  ASSERT_TRUE(QFileInfo::exists(objectFile("EVERY-KIND")));

  // Starts with an empty id, so the id checked below must have come from the file.
  auto loaded = TestObjectData::create("");
  ASSERT_TRUE(loaded->loadFromFile("EVERY-KIND"));
  EXPECT_TRUE(loaded->isSyncWithFile());
  EXPECT_EQ(loaded->objectId(), "EVERY-KIND");
  // The cast selects the comparison of the tagged-data part. Media and activators are compared
  // separately below.
  EXPECT_TRUE(static_cast<const TaggableData&>(*loaded) == *original);
  EXPECT_TRUE(*loaded->mediaContainer() == *original->mediaContainer());
  EXPECT_EQ(loaded->mediaContainer()->parent(), loaded);

  // With equal sizes, finding each original id in the loaded map also proves that no extra
  // activator appeared.
  ASSERT_EQ(loaded->activators().size(), original->activators().size());
  for (const auto& [id, activator] : original->activators()) {
    const auto& read = loaded->activators().at(id);
    // A null activator is a removal marker, and it has to be read back as a null entry under the
    // same id.
    if (!activator) {
      EXPECT_EQ(read, nullptr) << id.toStdString();
      continue;
    }
    ASSERT_NE(read, nullptr) << id.toStdString();
    EXPECT_TRUE(*read == *activator) << id.toStdString();
    EXPECT_EQ(read->activatorType(), activator->activatorType()) << id.toStdString();
    EXPECT_EQ(read->parent(), loaded) << id.toStdString();
  }
  EXPECT_NE(loaded->activators().at("A-SIGHT")->acquisitionData(), nullptr);

  // Encoding the loaded object again and comparing it with the file covers fields that the
  // equality operators might not look at.
  QJsonObject again;
  loaded->encode(again, CodingContext::file());
  EXPECT_EQ(again, readJson(objectFile("EVERY-KIND"))) << "reading loses nothing that was written";
}

TEST_F(ObjectFileTest, FileIsCompactJsonAndMessagesCarryTheSameObjectLayer) {
  const auto object = everyKindObject();
  ASSERT_TRUE(object->saveToFile());
  const QByteArray bytes = *FileStore::read(objectFile("EVERY-KIND"));
  // Indented JSON would contain line breaks, so their absence shows the compact form.
  EXPECT_FALSE(bytes.contains('\n'));
  // A default QJsonValue is null and differs from the undefined value of a missing key, so this
  // proves that the marker is written.
  EXPECT_EQ(readJson(objectFile("EVERY-KIND")).value("activators").toObject().value("A-REMOVED"), QJsonValue());

  QJsonObject message;
  object->encode(message, CodingContext::serverMessage());
  // QJsonObject returns its keys sorted, hence the alphabetical list. Exact equality also rules
  // out additional keys.
  EXPECT_EQ(message.keys(), (QStringList{"activators", "creationTime", "mediaEntries", "objectId", "rank", "tags"}));
}

TEST_F(ObjectFileTest, OnlyAnObjectOutOfSyncIsWritten) {
  auto object = TestObjectData::create("SYNC");
  // A new object starts out of sync, so the first save writes. The second finds nothing to write
  // and returns false.
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(object->saveToFile());

  // The raw tag is changed and then reported as not the user's change. The value is in memory, yet
  // the file must stay without it.
  object->setOwnTag("Description", "decoded, not edited");
  object->markChanged(false, false);
  EXPECT_FALSE(object->saveToFile()) << "a change that is not the user's keeps the object in sync";
  EXPECT_FALSE(readJson(objectFile("SYNC")).value("tags").toObject().contains("Description"));

  object->setTagValue("Description", QString("edited"));
  EXPECT_TRUE(object->saveToFile());
  EXPECT_EQ(readJson(objectFile("SYNC")).value("tags").toObject().value("Description"), "edited");
}

TEST_F(ObjectFileTest, AFailedWriteKeepsTheObjectOutOfSyncForTheNextSave) {
  // Without its directory the file cannot be written, which makes the save fail.
  ASSERT_TRUE(QDir(objectsDir()).removeRecursively());
  auto object = TestObjectData::create("LATER");
  EXPECT_FALSE(object->saveToFile());
  // If the flag were set in spite of the failure, the next save would be skipped and the content
  // lost.
  EXPECT_FALSE(object->isSyncWithFile());
  FileSystemManager::shared()->createDirectories();
  EXPECT_TRUE(object->saveToFile());
}

TEST_F(ObjectFileTest, AnObjectWithoutFileExtensionIsNeverWritten) {
  class Unfiled : public TestObjectData {
   public:
    // The id is valid, so the missing extension is the one reason left for refusing to save or
    // load.
    Unfiled() : TestObjectData(std::nullopt, "UNFILED") {}
    std::optional<QString> fileExtension() const override { return std::nullopt; }
  };
  auto object = std::make_shared<Unfiled>();
  EXPECT_FALSE(object->saveToFile());
  EXPECT_FALSE(object->loadFromFile("UNFILED"));
  EXPECT_TRUE(allFiles(objectsDir()).isEmpty());
}

TEST_F(ObjectFileTest, AnIdThatWouldLeaveTheObjectsDirectoryTouchesNothing) {
  const QString root = FileSystemManager::shared()->rootPath();
  // Lies where "../escape" would lead from a directory directly below the root. Its content is
  // compared at the end, because a list of names would not show an overwrite.
  const QString outside = root + "/escape.test.json";
  writeFile(outside, "keep");
  const QStringList before = allFiles(root);

  // Covers a parent path, a separator, the parent directory itself, an empty name, a leading dot
  // and a control character.
  for (const QString id : {"../escape", "a/b", "..", "", ".hidden", "x\n"}) {
    // A new capture per id keeps the message of one id from satisfying the check of the next.
    LogCapture log;
    auto object = TestObjectData::create(id);
    EXPECT_FALSE(object->saveToFile()) << id.toStdString();
    // Passing null keeps nothing, so deletion has no reason to spare a file except the refused
    // name.
    object->deleteFiles(nullptr);
    EXPECT_FALSE(TestObjectData::create("")->loadFromFile(id)) << id.toStdString();
    EXPECT_TRUE(log.contains("Refused unsafe file name for objects")) << id.toStdString();
  }
  EXPECT_EQ(allFiles(root), before);
  EXPECT_EQ(FileStore::read(outside), QByteArray("keep"));
}

// Loading is all or nothing for these cases: the file is renamed with its content intact, one line
// is logged, and the object keeps id, tags and sync state.
TEST_F(ObjectFileTest, AFileThatCannotBeUsedIsSetAsideAndTheObjectStaysAsItWas) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  // An intact file of "BAD" with one member replaced or left out.
  const auto intactWith = [](const QString& key, const QJsonValue& value) {
    QJsonObject json{{"objectId", "BAD"}, {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                     {"tags", QJsonObject()}, {"activators", QJsonObject()}, {"mediaEntries", QJsonObject()}};
    // An undefined value is the signal to leave the member out, while null is inserted as a real
    // JSON null.
    if (value.isUndefined())
      json.remove(key);
    else
      json.insert(key, value);
    return QJsonDocument(json).toJson();
  };
  const QJsonObject activatorWithoutId{{"creationTime", QJsonValue()}, {"tags", QJsonObject()}};
  // The rows go from text that is not JSON to valid JSON with one wrong member. In "another
  // object" each member is well formed, but the id inside does not match the file name.
  const std::vector<Case> cases{
      {"not JSON", "{\"objectId\":"},
      {"not an object", "[1, 2]"},
      {"no activators", intactWith("activators", QJsonValue::Undefined)},
      {"no media", intactWith("mediaEntries", QJsonValue::Undefined)},
      {"activator not an object", intactWith("activators", QJsonObject{{"A", 7}})},
      {"activator without id", intactWith("activators", QJsonObject{{"A", activatorWithoutId}})},
      {"object id not a text", intactWith("objectId", 5)},
      {"tags damaged", intactWith("tags", QJsonArray())},
      {"another object", intactWith("objectId", "OTHER")},
      {"creation time beyond any date", intactWith("creationTime", 1e308)},
  };
  for (const auto& c : cases) {
    const QString path = objectFile("BAD");
    // Removes the copy left by the previous row, so that the comparison below sees this row's
    // content.
    QFile::remove(path + ".damaged");
    writeFile(path, c.content);
    // Another id than the file's makes it visible if a failed load had already taken over a part.
    auto object = TestObjectData::create("KEEP");
    object->setOwnTag("Description", "unchanged");
    LogCapture log;
    EXPECT_FALSE(object->loadFromFile("BAD")) << c.name;
    EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
    EXPECT_EQ(FileStore::read(path + ".damaged"), c.content) << c.name;
    EXPECT_EQ(log.lines().size(), 1) << c.name;
    EXPECT_EQ(object->objectId(), "KEEP") << c.name;
    EXPECT_EQ(object->tagValue("Description"), "unchanged") << c.name;
    EXPECT_FALSE(object->isSyncWithFile()) << c.name;
  }
  EXPECT_FALSE(TestObjectData::create("")->loadFromFile("MISSING"));
  EXPECT_FALSE(QFileInfo::exists(objectFile("MISSING") + ".damaged")) << "a missing file is not damaged";
}

// Here just the rank is unusable, a text in place of a number. The rest loads, and the original is
// copied, not moved, because the file stays in use.
TEST_F(ObjectFileTest, AFileReadInPartStaysInUseAndItsOriginalIsKept) {
  const QByteArray content = QJsonDocument(QJsonObject{{"objectId", "PART"},
                                                       {"creationTime", QJsonValue()},
                                                       {"rank", "high"},
                                                       {"tags", QJsonObject{{"Description", "kept"}}},
                                                       {"activators", QJsonObject()},
                                                       {"mediaEntries", QJsonObject()}})
                                 .toJson();
  const QString path = objectFile("PART");
  writeFile(path, content);
  auto object = TestObjectData::create("");
  LogCapture log;
  ASSERT_TRUE(object->loadFromFile("PART"));
  EXPECT_EQ(object->objectId(), "PART");
  EXPECT_EQ(object->tagValue("Description"), "kept");
  EXPECT_EQ(FileStore::read(path), content) << "the file itself stays until the next save";
  EXPECT_EQ(FileStore::read(path + ".damaged"), content);
  EXPECT_EQ(log.lines().size(), 1);

  // A user change is needed for the save to write at all. Afterwards the copy must still hold the
  // first content, the one place where the unread rank survives.
  object->setTagValue("Description", QString("changed"));
  ASSERT_TRUE(object->saveToFile());
  EXPECT_EQ(FileStore::read(path + ".damaged"), content) << "a save never overwrites the copy";
}

TEST_F(ObjectFileTest, OlderFormsAreReadAndNeverWritten) {
  using Check = std::function<void(ObjectData&)>;
  // The name serves as fixture name, file name and object id. They have to agree, as a file whose
  // id differs from its name is refused.
  struct Case {
    QString name;
    Check check;
  };
  const std::vector<Case> cases{
      {"nested-recordings",
       [](ObjectData& object) {
         const auto entry = object.mediaContainer()->mediaEntry("R1");
         ASSERT_NE(entry, nullptr);
         EXPECT_EQ(entry->textFileId(), "T1");
         EXPECT_TRUE(object.mediaContainer()->mediaEntryTable().contains("GONE"));
         EXPECT_EQ(object.tagValue("LinkUrl"), "https://example.org/gate");
         // The stored seconds count from 1 January 2001 UTC, which is 978307200 in Unix time:
         // 978307200 + 600000000 = 1578307200, a moment in January 2020.
         EXPECT_EQ(object.creationTime(), QDateTime::fromSecsSinceEpoch(978307200 + 600000000, Qt::UTC));
       }},
      {"top-level-soundtracks",
       [](ObjectData& object) {
         const auto entry = object.mediaContainer()->mediaEntry("S1");
         ASSERT_NE(entry, nullptr);
         EXPECT_EQ(entry->fileId(), "F1");
       }},
      {"text-recording",
       [](ObjectData& object) {
         // The recording was a text, so its file id must end up as the text file id and leave the
         // plain file id empty.
         const auto entry = object.mediaContainer()->mediaEntry("S2");
         ASSERT_NE(entry, nullptr);
         EXPECT_EQ(entry->textFileId(), "F2");
         EXPECT_EQ(entry->fileId(), "");
       }},
      {"legacy-activators",
       [](ObjectData& object) {
         EXPECT_EQ(object.activatorIds(), (QSet<QString>{"CODE-1", "SIGHT-1", "REMOVED"}))
             << "an activator under another id is dropped";
         ASSERT_NE(object.findActivator("CODE-1"), nullptr);
         EXPECT_EQ(object.findActivator("CODE-1")->tagValue("ForeignCode"), "4006381333931");
         const auto sight = object.findActivator("SIGHT-1");
         ASSERT_NE(sight, nullptr);
         ASSERT_NE(sight->acquisitionData(), nullptr);
         EXPECT_EQ(sight->acquisitionData()->focusCenter, QPointF(120, 80));
         EXPECT_EQ(sight->acquisitionData()->focusRadius, 60.0F);
       }},
  };
  // These names are searched as quoted text in the raw bytes, which finds them at any depth of the
  // JSON.
  const QStringList legacyKeys{"recordings", "soundtracks", "soundtrackId", "soundtrackFileId",
                               "mimeType",   "sightId",     "objectType"};
  for (const auto& c : cases) {
    // QFile::copy does not overwrite an existing file, so a leftover target would make it fail.
    QFile::remove(objectFile(c.name));
    ASSERT_TRUE(
        QFile::copy(fixturePath(QStringLiteral("model/object/")) + c.name + ".json", objectFile(c.name)));
    auto object = TestObjectData::create("");
    ASSERT_TRUE(object->loadFromFile(c.name)) << c.name.toStdString();
    c.check(*object);

    // Loading leaves the object in sync, and a save would then write nothing. Clearing the flag
    // forces the rewrite in the current form.
    object->setSyncWithFile(false);
    ASSERT_TRUE(object->saveToFile());
    const QByteArray written = *FileStore::read(objectFile(c.name));
    for (const auto& key : legacyKeys)
      EXPECT_FALSE(written.contains('"' + key.toUtf8() + '"')) << c.name.toStdString() << " " << key.toStdString();
    // The key is still valid inside the acquisition data, so it cannot join the byte search above
    // and is checked on the activator level alone.
    const auto activators = readJson(objectFile(c.name)).value("activators").toObject();
    for (const auto& id : activators.keys())
      EXPECT_FALSE(activators.value(id).toObject().contains("focusCenter")) << "focus stays inside the acquisition";
  }
}

TEST_F(ObjectFileTest, DeletingFilesSparesWhatTheKeptObjectStillUses) {
  const auto dataFile = [](const std::optional<QString>& path) {
    EXPECT_TRUE(path);
    writeFile(*path, "data");
    return *path;
  };
  // Each call gives an object with the same id, activator id and media id, so two of them count as
  // old and new state of one object.
  const auto makeObject = [](const QString& entryFileId) {
    auto object = TestObjectData::create("OLD");
    object->addActivator(ActivatorData::create("A1"));
    auto entry = MediaEntryData::create("M1", std::nullopt, entryFileId);
    entry->setTagValue("MediaType", QString("avatar"));
    object->mediaContainer()->addMediaEntry(entry);
    return object;
  };
  auto old = makeObject("F1");
  ASSERT_TRUE(old->saveToFile());
  const QString sight = dataFile(ActivatorData::sightImageURL("A1"));
  const QString picture = dataFile(MediaEntryData::avatarImageFileURL("F1"));

  auto replacement = makeObject("F1");
  // The replacement uses the same activator id and file id, so deleting for the old object must
  // remove neither file.
  old->deleteFiles(replacement.get());
  EXPECT_TRUE(QFileInfo::exists(sight));
  EXPECT_TRUE(QFileInfo::exists(picture));
  EXPECT_TRUE(QFileInfo::exists(objectFile("OLD"))) << "the file stays until the replacement is saved over it";

  // Has another id and holds neither "A1" nor "F1", so nothing of the old object is spared.
  auto unrelated = TestObjectData::create("OTHER");
  old->deleteFiles(unrelated.get());
  EXPECT_FALSE(QFileInfo::exists(sight));
  EXPECT_FALSE(QFileInfo::exists(picture));
  EXPECT_FALSE(QFileInfo::exists(objectFile("OLD")));

  // The previous step deleted the files, so the object file and the sight image are written once
  // more.
  ASSERT_TRUE(makeObject("F1")->saveToFile());
  dataFile(ActivatorData::sightImageURL("A1"));
  // It shares the id "A1" with the activator whose image is at stake, which shows that a matching
  // id is not enough to keep a file.
  auto notAnObject = ActivatorData::create("A1");
  makeObject("F1")->deleteFiles(notAnObject.get());
  EXPECT_FALSE(QFileInfo::exists(sight)) << "a kept item that is no object keeps nothing";
  EXPECT_FALSE(QFileInfo::exists(objectFile("OLD")));
}

}  // namespace

}  // namespace object_file_test
