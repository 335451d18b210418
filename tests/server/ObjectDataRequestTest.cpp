/*
 * Fetches single objects through the request of DataRequestFixture and checks what becomes of the
 * answer: the status and id handed to the callback, the object kept in WorldServerData, the master
 * of the local copy, and the log. An answer comes either from the served content or from force(),
 * which sets the items to be returned. Its "data" is itself JSON text, decoded into an
 * ObjectServerData, while the revision stands beside it. A test therefore arranges the held copy
 * and the answer first, fetches, and looks at the shared world last.
 */
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerObjectJson.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace object_data_request_test {

namespace {

using ObjectOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>>;

// Gives the object as text, not as a JSON object, because "data" in an answer is a string that is
// parsed a second time.
QString objectText(const QString& objectId, const QString& description) {
  const QJsonObject json = serverObjectJson(objectId, {{"Description", description}});
  return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

class ObjectDataRequestTest : public DataRequestFixture {
 protected:
  // Blocks until the callback has come. A missing callback is recorded as a failure without ending
  // the test, since a function that returns a value cannot use ASSERT_TRUE.
  ObjectOutcome fetch(const QString& objectId) {
    ObjectOutcome outcome;
    request->objectData(objectId, outcome.handler());
    EXPECT_TRUE(outcome.wait());
    return outcome;
  }

  // Null means that nothing is held under the id, or that what is held is no ObjectServerData.
  static std::shared_ptr<ObjectServerData> stored(const QString& objectId) {
    return std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
  }

  // Puts a copy into the world that can be told from a received one by its description "Old". The
  // revision is set apart from decoding, just as an answer carries it outside "data".
  static std::shared_ptr<ObjectServerData> storeOlderCopy(const QString& objectId, qint64 revision) {
    auto object = ObjectServerData::create();
    object->decode(QJsonDocument::fromJson(objectText(objectId, "Old").toUtf8()).object(),
                   CodingContext::serverMessage());
    object->setServerRevision(revision);
    WorldServerData::shared()->addObject(object);
    return object;
  }
};

TEST_F(ObjectDataRequestTest, StoresTheObjectAndMakesItTheMasterOfTheLocalCopy) {
  const auto previous = storeOlderCopy("OBJ-1", 2);
  const auto local = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  // The local copy must start out with the older object as its master, or the change of master
  // below would prove nothing.
  ASSERT_EQ(local->master(), previous);
  const auto outcome = fetch("OBJ-1");
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_EQ(outcome.get<1>(), QStringLiteral("OBJ-1"));
  EXPECT_FALSE(outcome.get<2>());
  const auto received = stored("OBJ-1");
  // A newer revision arrives as a new object; the older one is not decoded over.
  ASSERT_NE(received, previous);
  EXPECT_EQ(received->serverRevision(), 4);
  EXPECT_EQ(received->tagValue("Description"), QStringLiteral("Fountain"));
  EXPECT_EQ(local->master(), received);
  // The registration under "Master" has to move along with the master: gone from the old object,
  // present on the new one.
  EXPECT_FALSE(previous->observers().contains("Master"));
  EXPECT_TRUE(received->observers().contains("Master"));
  // The local copy has no description of its own here, so it shows the one of its new master.
  EXPECT_EQ(local->tagValue("Description"), QStringLiteral("Fountain"));
  EXPECT_TRUE(ServerCommunicationManager::shared()->someObjectChanged());
  // The request names just the id and not the held revision, so whether the object is new can be
  // told only from the answer.
  EXPECT_EQ(payloadOf("objectData"), (QJsonObject{{"objectId", "OBJ-1"}}));
  EXPECT_TRUE(log.contains("Request data of object: OBJ-1"));
  EXPECT_TRUE(log.contains("Object OBJ-1 received, activators 1, media entries 1"));
}

// Held and answered revision are both 4 while the texts differ, so a description that is still
// "Old" shows that "data" was left unread. The id is delivered all the same.
TEST_F(ObjectDataRequestTest, AHeldRevisionIsNotDecodedAgain) {
  const auto held = storeOlderCopy("OBJ-1", 4);
  force("objectData", {QJsonObject{{"revision", 4}, {"data", objectText("OBJ-1", "Changed")}}});
  const auto outcome = fetch("OBJ-1");
  EXPECT_EQ(outcome.status(), DataRequestStatus::nothingToDo);
  EXPECT_EQ(outcome.get<1>(), QStringLiteral("OBJ-1"));
  EXPECT_EQ(stored("OBJ-1"), held);
  EXPECT_EQ(held->tagValue("Description"), QStringLiteral("Old"));
}

// The id delivered and the key in the world come from the decoded object, not from the request:
// asking for PUB-1 leaves nothing under PUB-1.
TEST_F(ObjectDataRequestTest, APublicIdDeliversTheObjectUnderItsOwnId) {
  const auto outcome = fetch("PUB-1");
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_EQ(outcome.get<1>(), QStringLiteral("OBJ-1"));
  EXPECT_NE(stored("OBJ-1"), nullptr);
  EXPECT_EQ(stored("PUB-1"), nullptr);
}

// An answer whose first item is missing or is no record gives "failed"; a record that is refused,
// lacks its data or cannot be decoded gives "damaged". A missing "response" counts as consent, and
// a missing "revision" as 1.
TEST_F(ObjectDataRequestTest, AnswersAreJudgedByTheirForm) {
  struct Case {
    const char* name;
    QJsonArray answer;
    DataRequestStatus status;
    // No value means that nothing may be stored under "X" after the answer.
    std::optional<qint64> storedRevision;
    // Beginnings of lines that must be logged, in any order; what follows them is not compared.
    QStringList logLines;
  };
  const std::vector<Case> cases{
      {"no revision",
       {QJsonObject{{"response", "Ok"}, {"data", objectText("X", "New")}}},
       DataRequestStatus::success,
       1,
       {}},
      {"no response",
       {QJsonObject{{"revision", 3}, {"data", objectText("X", "New")}}},
       DataRequestStatus::success,
       3,
       {}},
      {"refused",
       {QJsonObject{{"response", "Failed"}, {"data", objectText("X", "New")}}},
       DataRequestStatus::damaged,
       std::nullopt,
       {}},
      {"no data", {QJsonObject{{"response", "Ok"}, {"revision", 3}}}, DataRequestStatus::damaged, std::nullopt, {}},
      {"not a record", {QJsonArray{"X"}}, DataRequestStatus::failed, std::nullopt, {"Object request: X got error"}},
      {"no items", {}, DataRequestStatus::failed, std::nullopt, {"Object request: X got error"}},
      {"an id of another type",
       {QJsonObject{{"data", R"({"objectId": 5, "tags": {}, "activators": {}, "mediaEntries": {}})"}}},
       DataRequestStatus::damaged,
       std::nullopt,
       {"Error: Decoding of object X: Type 'String' mismatch: "}},
      {"without id",
       {QJsonObject{{"data", R"({"tags": {}, "activators": {}, "mediaEntries": {}})"}}},
       DataRequestStatus::damaged,
       std::nullopt,
       {"Error: Decoding of object X: key 'objectId' not found: ", "codingPath: "}},
      {"not JSON",
       {QJsonObject{{"data", "{objectId"}}},
       DataRequestStatus::damaged,
       std::nullopt,
       {"Error: Decoding of object X: Data corrupted!", "codingPath: "}},
      {"an id that may not become a file name",
       {QJsonObject{{"data", objectText("../X", "New")}}},
       DataRequestStatus::damaged,
       std::nullopt,
       {"Error: Decoding of object X: unusable object id"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh world, the X stored by the first two cases would still be found in the later
    // ones, which expect none.
    SharedInstance<WorldServerData>::reset();
    force("objectData", c.answer);
    // The log runs on through all cases, so the lines of this one are those after this count.
    const qsizetype linesBefore = log.lines().size();
    const auto outcome = fetch("X");
    EXPECT_EQ(outcome.status(), c.status);
    EXPECT_EQ(outcome.get<1>().has_value(), c.status == DataRequestStatus::success);
    const auto object = stored("X");
    EXPECT_EQ(object ? std::optional(object->serverRevision()) : std::nullopt, c.storedRevision);
    const QStringList lines = log.lines().mid(linesBefore);
    for (const auto& expected : c.logLines) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.startsWith(expected);
      })) << expected.toStdString();
    }
    // A refusal adds no line beyond the request's own. The name is compared as std::string because
    // comparing two char pointers would compare addresses.
    if (c.name == std::string("refused")) {
      EXPECT_EQ(lines, QStringList{"Request data of object: X"});
    }
  }
}

// Line breaks in an id or key must reach the log as a backslash and an "n", and long ids must be
// cut: the id here has over 5000 characters, the longest line allowed fewer than 800.
TEST_F(ObjectDataRequestTest, IdsAndKeysFromTheServerCannotForgeLogLines) {
  const QString objectId = "X\nRequest data of object: FORGED" + QString(5000, 'x');
  // In this raw string the \n is JSON's escape, so the parsed key holds a real line break. Its
  // value 5 is no activator, which makes decoding fail at that key and brings the key into the
  // logged path.
  const QString data = R"({"objectId": "X", "tags": {}, "activators": {"A\nB": 5}, "mediaEntries": {}})";
  force("objectData", {QJsonObject{{"data", data}}});
  const auto outcome = fetch(objectId);
  EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
  EXPECT_FALSE(log.lines().filter("Request data of object: X\\nRequest data of object: FORGED").isEmpty());
  EXPECT_FALSE(log.lines().filter("Error: Decoding of object X\\n").isEmpty());
  EXPECT_FALSE(log.lines().filter("A\\nB").isEmpty()) << "the coding path names the key";
  // contains() on a list compares whole lines, so the text may occur within the escaped line above
  // but not as a line by itself.
  EXPECT_FALSE(log.lines().contains("Request data of object: FORGED"));
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains('\n')) << line.toStdString();
    EXPECT_LT(line.size(), 800) << line.left(100).toStdString();
  }
}

}  // namespace

}  // namespace object_data_request_test
