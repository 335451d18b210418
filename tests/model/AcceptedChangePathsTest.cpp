/*
 * Sends a sequence of change commands to one shared server world and checks which are applied and
 * what they leave behind. Each row gives a path, which the world resolves to a receiver, and a
 * message for that receiver; a refusal shows as a MessageApplicationError. The rows build on one
 * another, so their order matters. Afterwards the test inspects the remaining items and the files
 * on disk. The fixture gives the run its own home and drops the shared instances when it ends.
 */
#include "model/WorldServerData.h"

#include "core/FileSystemManager.h"
#include "model/ActivatorData.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectServerData.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/UserGroupServerData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace accepted_change_paths_test {

// An accepted change reaches its server item along the path its sender gave, from the server world down,
// the way the server link applies it.
namespace {

// Adds the keys the items have in common, with null for creation time and rank. Tags the caller
// has set are kept; otherwise an empty object is put in.
QJsonObject tagged(QJsonObject json) {
  json.insert("creationTime", QJsonValue());
  json.insert("rank", QJsonValue());
  if (!json.contains("tags")) json.insert("tags", QJsonObject{});
  return json;
}

QString text(const QJsonObject& json) { return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)); }

// An object with one activator and one entry, nested under their own ids, so that a single addNew
// supplies the targets of the later rows.
QString serverObjectText() {
  const QJsonObject activator = tagged({{"activatorId", "A1"}, {"acquisitionData", QJsonValue()}});
  const QJsonObject entry = tagged({{"mediaId", "M1"}, {"tags", QJsonObject{{"MediaType", "speak"}}}});
  return text(tagged({{"objectId", "OBJ1"},
                      {"activators", QJsonObject{{"A1", activator}}},
                      {"mediaEntries", QJsonObject{{"M1", entry}}}}));
}

struct PathCase {
  const char* name;
  QStringList path;
  QString command;
  QString params;
  QString data;
  bool applied;
};

// A path that resolves to nothing and one that ends at an item unable to receive changes both
// leave a null target. Throwing the same type as a refused message lets the loop treat these cases
// alike.
void apply(WorldServerData& world, const PathCase& c) {
  const auto target = std::dynamic_pointer_cast<ServerChangeReceiverProtocol>(world.resolve(c.path));
  if (!target) throw MessageApplicationError("no receiver at the path");
  target->applyMessage(CodableTextMessage::create(c.command, c.params, c.data));
}

}  // namespace

class AcceptedChangePathsTest : public ::testing::Test {
 protected:
  // Runs after the home member is constructed, so a file manager left from an earlier test is
  // dropped before this one asks for it.
  void SetUp() override { SharedInstance<FileSystemManager>::reset(); }
  // Later tests in the same process must not find this test's home or world.
  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  // As a member it outlives TearDown, so the shared instances are reset while the directory object
  // still exists.
  TemporaryHome home;
};

TEST_F(AcceptedChangePathsTest, EveryCommandReachesItsItemAndRefusalsAreReported) {
  const auto world = WorldServerData::shared();
  // The group is present, so the refusal of the group row does not come from a missing group.
  world->groups()->insert(UserGroupServerData::initWithGroupId("G1"));

  // Keep the order: the first row creates OBJ1 through the empty path, which stands for the world
  // itself, and M2 is added, given a text and removed before its second removal. Removing an
  // absent entry or activator counts as applied, while an id that names no activator is refused.
  const std::vector<PathCase> cases{
      {"new object", {}, "addNew", "object:OBJ1", serverObjectText(), true},
      {"object tags", {"object:OBJ1"}, "setTags", "", R"({"Description":"Bell tower"})", true},
      {"activator tags", {"object:OBJ1", "activator:A1"}, "setTags", "", R"({"ForeignCode":"123"})", true},
      {"entry tags", {"object:OBJ1", "media", "M1"}, "setTags", "", R"({"Language":"de"})", true},
      {"group tags reach no receiver", {"group:G1"}, "setTags", "", R"({"Description":"x"})", false},
      {"new entry", {"object:OBJ1", "media"}, "addNew", "M2",
       text(tagged({{"mediaId", "M2"}, {"tags", QJsonObject{{"MediaType", "textDoc"}}}})), true},
      {"text of an entry", {"object:OBJ1", "media", "M2"}, "setTextData", "T2", "Hello", true},
      {"recording of an entry", {"object:OBJ1", "media", "M1"}, "setMediaData", "F1",
       QString::fromLatin1(QByteArray("sound").toBase64()), true},
      {"removed entry", {"object:OBJ1", "media"}, "remove", "M2", "", true},
      {"removed activator", {"object:OBJ1"}, "remove", "activator:A1", "", true},
      {"removing the entry again leaves nothing to do", {"object:OBJ1", "media"}, "remove", "M2", "", true},
      {"removing the activator again leaves nothing to do", {"object:OBJ1"}, "remove", "activator:A1", "", true},
      {"removal of something that is no activator", {"object:OBJ1"}, "remove", "media", "", false},
      {"unknown object", {"object:NOPE"}, "setTags", "", "{}", false},
      {"unknown command", {"object:OBJ1", "media", "M1"}, "bogus", "", "", false},
      {"damaged tags", {"object:OBJ1"}, "setTags", "", "{not json", false},
      {"file id leaving the data directory", {"object:OBJ1", "media", "M1"}, "setTextData", "../escape", "x", false},
  };
  for (const auto& c : cases) {
    bool applied = true;
    try {
      // Only MessageApplicationError counts as a refusal; another exception type leaves the loop
      // and fails the test.
      apply(*world, c);
    } catch (const MessageApplicationError&) {
      applied = false;
    }
    EXPECT_EQ(applied, c.applied) << c.name;
  }

  const auto object = std::dynamic_pointer_cast<ObjectServerData>(world->resolve({"object:OBJ1"}));
  ASSERT_TRUE(object);
  // The row with damaged tags ran after this value was set, so it also shows that a refused change
  // keeps the old tags.
  EXPECT_EQ(object->tagValue("Description"), QString("Bell tower"));
  EXPECT_FALSE(object->findActivator("A1"));
  const auto entry = std::dynamic_pointer_cast<MediaEntryData>(world->resolve({"object:OBJ1", "media", "M1"}));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->tagValue("Language"), QString("de"));
  // Still F1, although a later row tried to set another file id and was refused.
  EXPECT_EQ(entry->fileId(), QString("F1"));
  EXPECT_FALSE(world->resolve({"object:OBJ1", "media", "M2"}));

  const QDir data(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data));
  EXPECT_TRUE(data.exists("F1.m4a"));
  // Saving comes before the check for T2.txt because the text file of a removed entry goes only
  // with this step.
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(data.exists("T2.txt")) << "the removed entry's text file went with the object's next file";
  EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("escape.txt")));
}

}  // namespace accepted_change_paths_test
