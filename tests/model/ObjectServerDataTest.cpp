/*
 * Drives the server data of an object through decoding of messages and files, and through text
 * messages applied as commands. Each test starts from the same OBJ-1, decoded from objectJson and
 * then marked as in sync with its file. A change that was applied shows in that mark falling to
 * false. For a refused or empty change, the tests compare the file encoding and the change counter
 * before and after, so even a partial change would be noticed. The shared file manager is reset
 * before and after each test because some tests write real files.
 */
#include "model/ObjectServerData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/ActivatorServerData.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerServerData.h"
#include "model/MediaEntryServerData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace object_server_data_test {

namespace {

QJsonObject jsonObject(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// The server's data of an object: a code activator, a removal marker the file form allows, a picture entry.
QString objectJson(const QString& extraKeys) {
  // The extra keys go between the closed mediaEntries object and the last brace, so they must
  // bring their own leading comma, as in `, "avatarImageId": 7`. An empty string leaves valid
  // JSON.
  return R"({"objectId": "OBJ-1", "creationTime": null, "tags": {"Description": "Fountain"},
    "activators": {"A1": {"activatorId": "A1", "creationTime": null, "tags": {"ActivatorType": "code"}}, "A0": null},
    "mediaEntries": {"M1": {"mediaId": "M1", "creationTime": null, "tags": {"MediaType": "avatar"}, "fileId": "F1"}})" +
         extraKeys + "}";
}

// Both values are inserted without JSON escaping, so a quote or backslash in an argument would
// break the text.
QString activatorJson(const QString& activatorId, const QString& description) {
  return QStringLiteral(R"({"activatorId": "%1", "creationTime": null, "tags": {"Description": "%2"}})")
      .arg(activatorId, description);
}

QJsonObject encoded(const ObjectData& object, const CodingContext& context) {
  QJsonObject json;
  object.encode(json, context);
  return json;
}

// A message that is not a CodableTextMessage, to show that applyMessage refuses a message by its
// class.
class OtherMessage : public IncomingMessageProtocol {};

class ObjectServerDataTest : public ::testing::Test {
 protected:
  // The sync mark is set after decoding, so that it starts as true whatever decoding did to it.
  // Tests that expect it to fall or to stay rely on this.
  void SetUp() override {
    SharedInstance<FileSystemManager>::reset();
    object->decode(jsonObject(objectJson({})), CodingContext::serverMessage());
    object->setSyncWithFile(true);
  }
  void TearDown() override { SharedInstance<FileSystemManager>::reset(); }

  // The params name the child a command is about, such as "activator:A1"; they are empty for a
  // command on the object itself.
  void apply(const QString& command, const QString& params, const QString& text) {
    object->applyMessage(CodableTextMessage::create(command, params, text));
  }

  // A trained picture of the activator, to see whether its files survive.
  static QString sightImageOf(const QString& activatorId) {
    // Only the existence of the file matters, so its content need not be a real picture. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    const QString path = *ActivatorData::sightImageURL(activatorId);
    EXPECT_TRUE(FileStore::writeAtomically(path, "jpeg"));
    return path;
  }

  // Members are built in the order of declaration and destroyed in reverse, so the temporary home
  // exists before the object and outlives it.
  TemporaryHome _home;
  std::shared_ptr<ObjectServerData> object = ObjectServerData::create();
};

TEST_F(ObjectServerDataTest, ServerOnlyKeysAreReadAndWrittenOnlyInTheirOwnForm) {
  struct Case {
    QString avatarKey;
    std::optional<QString> avatarFileId;
  };
  // A missing, null or numeric avatar key gives no avatar and no error; only a string is taken.
  // The last case also sends revision 9, which a message must not set, so the revision stays 0.
  const std::vector<Case> cases{{{}, std::nullopt},
                                {R"(, "avatarImageId": null)", std::nullopt},
                                {R"(, "avatarImageId": 7)", std::nullopt},
                                {R"(, "avatarImageId": "F1", "serverRevision": 9)", "F1"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.avatarKey.toStdString());
    const auto received = ObjectServerData::create();
    received->decode(jsonObject(objectJson(testCase.avatarKey)), CodingContext::serverMessage());
    EXPECT_EQ(received->avatarFileId(), testCase.avatarFileId);
    EXPECT_EQ(received->serverRevision(), 0);

    // The file form writes the revision even when it is 0, which decoding from a file relies on.
    // The avatar key is written in neither form, even after "F1" was read.
    const QJsonObject file = encoded(*received, CodingContext::file());
    EXPECT_EQ(file.value("serverRevision"), QJsonValue(0));
    EXPECT_FALSE(file.contains("avatarImageId"));
    const QJsonObject message = encoded(*received, CodingContext::serverMessage());
    EXPECT_FALSE(message.contains("serverRevision"));
    EXPECT_FALSE(message.contains("avatarImageId"));
  }
}

TEST_F(ObjectServerDataTest, AFileWithoutAnIntegerRevisionDoesNotDecodeAndChangesNothing) {
  struct Case {
    QJsonValue revision;
    DecodingError::Kind kind;
  };
  // Undefined stands for a key that is left out. 2.5 is a JSON number but still a type mismatch,
  // because the revision must be whole.
  const std::vector<Case> cases{{QJsonValue::Undefined, DecodingError::Kind::keyNotFound},
                                {"3", DecodingError::Kind::typeMismatch},
                                {2.5, DecodingError::Kind::typeMismatch},
                                {QJsonValue::Null, DecodingError::Kind::valueNotFound}};
  object->setServerRevision(4);
  QJsonObject file = encoded(*object, CodingContext::file());
  // The tags in the file are valid and differ from the held ones. If decoding stored them before
  // it failed on the revision, the description would read "Changed" instead of "Fountain".
  file["tags"] = QJsonObject{{"Description", "Changed"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(QJsonDocument(QJsonObject{{"serverRevision", testCase.revision}}).toJson().toStdString());
    QJsonObject damaged = file;
    damaged.remove("serverRevision");
    if (!testCase.revision.isUndefined()) damaged.insert("serverRevision", testCase.revision);
    try {
      object->decode(damaged, CodingContext::file());
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), testCase.kind);
    }
    EXPECT_EQ(object->serverRevision(), 4);
    EXPECT_EQ(object->tagValue("Description"), "Fountain");
  }
  // The same JSON decodes once the revision is an integer, so the failures above came from the
  // revision alone.
  file["serverRevision"] = 12;
  object->decode(file, CodingContext::file());
  EXPECT_EQ(object->serverRevision(), 12);
}

TEST_F(ObjectServerDataTest, ItsFileHoldsServerCopiesOfItsActivatorsAndEntries) {
  object->setServerRevision(5);
  object->setSyncWithFile(false);
  ASSERT_TRUE(object->saveToFile());
  EXPECT_TRUE(QFile::exists(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects) +
                            "/OBJ-1.server.json"));

  const auto loaded = ObjectServerData::create();
  ASSERT_TRUE(loaded->loadFromFile("OBJ-1"));
  EXPECT_EQ(loaded->serverRevision(), 5);
  EXPECT_EQ(encoded(*loaded, CodingContext::file()), encoded(*object, CodingContext::file()));
  // Equal encodings do not prove equal classes, so the casts check that loading builds the server
  // variants of the activator, the container and the entry.
  EXPECT_TRUE(std::dynamic_pointer_cast<ActivatorServerData>(loaded->findActivator("A1")));
  const auto container = std::dynamic_pointer_cast<MediaContainerServerData>(loaded->mediaContainer());
  ASSERT_TRUE(container);
  EXPECT_TRUE(std::dynamic_pointer_cast<MediaEntryServerData>(container->mediaEntry("M1")));
}

TEST_F(ObjectServerDataTest, SetTagsChangesTheObjectsOwnTagsAndLeavesItToBeSaved) {
  apply("setTags", {}, R"({"Description": "Fountain of youth", "Comment": null})");

  EXPECT_EQ(object->tagValue("Description"), "Fountain of youth");
  // A null in the message is stored as a key without a value; it does not remove the key. Hence
  // presence and value are checked apart.
  ASSERT_TRUE(object->tags().contains("Comment"));
  EXPECT_FALSE(object->tags().at("Comment").has_value());
  EXPECT_FALSE(object->isSyncWithFile());
}

TEST_F(ObjectServerDataTest, AddNewStoresTheActivatorUnderTheIdItsDataCarry) {
  LogCapture log;
  // The params say A9 and the data say A2. The log repeats the params, but the activator is stored
  // and found under A2.
  apply("addNew", "activator:A9", activatorJson("A2", "Gate"));

  EXPECT_TRUE(log.contains("Received command 'Add New' for ID activator:A9"));
  EXPECT_FALSE(object->activators().contains("A9"));
  const auto added = std::dynamic_pointer_cast<ActivatorServerData>(object->findActivator("A2"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->tagValue("Description"), "Gate");
  EXPECT_EQ(added->parent(), object);
  EXPECT_EQ(object->child("activator:A2"), added);
  EXPECT_FALSE(object->isSyncWithFile());
}

TEST_F(ObjectServerDataTest, AddNewReplacesAnActivatorOfTheSameIdAndItsFilesStay) {
  const QString sightImage = sightImageOf("A1");
  // Holding the old activator keeps it alive, so its address cannot be reused by the new one and
  // its cleared parent can still be checked.
  const auto replaced = object->findActivator("A1");

  apply("addNew", "activator:A1", activatorJson("A1", "Renewed"));

  EXPECT_NE(object->findActivator("A1"), replaced);
  EXPECT_EQ(object->findActivator("A1")->tagValue("Description"), "Renewed");
  EXPECT_EQ(replaced->parent(), nullptr);
  // The path of the picture is derived from the id alone, so the replacement takes over the file.
  // Deleting it here, as a removal does, would lose the picture of an activator that still exists.
  EXPECT_TRUE(QFile::exists(sightImage));
}

TEST_F(ObjectServerDataTest, RemoveDeletesTheActivatorWithItsFiles) {
  const QString sightImage = sightImageOf("A1");

  apply("remove", "activator:A1", {});

  EXPECT_FALSE(object->activators().contains("A1"));
  EXPECT_FALSE(QFile::exists(sightImage));
  EXPECT_FALSE(object->isSyncWithFile());
}

// The server made the removal, so the message counts as applied even though nothing is left to remove here.
TEST_F(ObjectServerDataTest, RemovingAnActivatorNoLongerHeldIsAppliedWithoutChange) {
  // A7 was never there, while A0 came as null in the decoded data. Both must behave the same, and
  // the sync mark must stay true so that no needless save follows.
  for (const QString activatorId : {"A7", "A0"}) {
    SCOPED_TRACE(activatorId.toStdString());
    const QJsonObject before = encoded(*object, CodingContext::file());
    const qint64 changes = object->changeCounter();
    LogCapture log;

    EXPECT_NO_THROW(apply("remove", "activator:" + activatorId, {}));

    EXPECT_TRUE(log.contains("Object OBJ-1 holds no activator " + activatorId + " any more: nothing to remove"))
        << log.lines().join("\n").toStdString();
    EXPECT_EQ(encoded(*object, CodingContext::file()), before);
    EXPECT_EQ(object->changeCounter(), changes);
    EXPECT_TRUE(object->isSyncWithFile());
  }
}

// Nothing counts as applied that was not: the server link marks each of these messages failed.
TEST_F(ObjectServerDataTest, AMessageItCannotApplyIsRefusedAndChangesNothing) {
  struct Case {
    QString command;
    QString params;
    QString text;
    QStringList lines;
  };
  // In order: cut-off JSON, a missing id, valid data with params that name no activator, a removal
  // with such params, a command the object refuses, and an array where tags need an object. Empty
  // lines mean that the log is not checked for that case.
  const std::vector<Case> cases{
      {"addNew",
       "activator:A2",
       "{\"activatorId\": ",
       {"Error: Parsing command 'Add New': Data corrupted!", "codingPath: []"}},
      {"addNew",
       "activator:A2",
       R"({"creationTime": null, "tags": {}})",
       {"Error: Parsing command 'Add New': key 'activatorId' not found: No value associated with key 'activatorId'.",
        "codingPath: []"}},
      {"addNew", "media", activatorJson("A2", "Gate"), {}},
      {"remove", "media", {}, {}},
      {"setMediaData", "F1", "QUJD", {}},
      {"setTags", {}, "[]", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE((testCase.command + " " + testCase.params + " " + testCase.text).toStdString());
    // The cases share one object, so each takes its own snapshot; the sync mark can be expected to
    // be true throughout only because no case changes anything.
    const QJsonObject before = encoded(*object, CodingContext::file());
    const qint64 changes = object->changeCounter();
    LogCapture log;
    EXPECT_THROW(apply(testCase.command, testCase.params, testCase.text), MessageApplicationError);
    for (const auto& line : testCase.lines) EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_EQ(encoded(*object, CodingContext::file()), before);
    EXPECT_EQ(object->changeCounter(), changes);
    EXPECT_TRUE(object->isSyncWithFile());
  }
  EXPECT_THROW(object->applyMessage(std::make_shared<OtherMessage>()), MessageApplicationError);
}

}  // namespace

}  // namespace object_server_data_test
