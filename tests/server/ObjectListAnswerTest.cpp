/*
 * Feeds hand-made answers to ObjectListAnswer and checks both of its results: the entries it takes
 * from the list, and the held objects it prunes. Each test fills the shared worlds with objects,
 * names some of them as obligatory, and applies an answer. An obligatory object that a usable
 * answer does not list is removed from WorldServerData, together with a local copy that has no
 * unpublished changes. An answer that fails or is refused must leave the worlds as they were. The
 * fixture resets the shared instances after each test, so no held object reaches the next.
 */
#include "server/ObjectListAnswer.h"

#include "core/FileSystemManager.h"
#include "model/FilterData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/ServerObjectJson.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace object_list_answer_test {

namespace {

// The usable form of an answer: one record that holds the list under "objectList".
QJsonArray answer(const QJsonArray& list) { return {QJsonObject{{"objectList", list}}}; }

// Revision 2 and rank 0.9 differ from the defaults 1 and 0.5, so a value that was read can be told
// from one that was filled in.
QJsonObject listed(const QString& objectId) { return {{"objectId", objectId}, {"revision", 2}, {"rank", 0.9}}; }

QJsonObject listedAt(const QString& objectId, double latitude, double longitude) {
  QJsonObject element = listed(objectId);
  element.insert("location", QJsonObject{{"latitude", latitude}, {"longitude", longitude}});
  return element;
}

// The ids L0, L1 and so on are all different, so the size of the result equals the number of
// entries taken.
QJsonArray manyListed(int count) {
  QJsonArray list;
  for (int i = 0; i < count; ++i) list.append(listed(QStringLiteral("L%1").arg(i)));
  return list;
}

class ObjectListAnswerTest : public ::testing::Test {
 protected:
  // The main queue is drained first, so that work a test left there runs before the instances it
  // may use are reset. The local world goes before the server world, whose objects are the masters
  // of its copies.
  void TearDown() override {
    drainMainQueue();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  static std::shared_ptr<ObjectServerData> addServerObject(const QString& objectId) {
    auto object = ObjectServerData::create();
    object->decode(serverObjectJson(objectId), CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
    return object;
  }

  static bool held(const QString& objectId) { return WorldServerData::shared()->findObject(objectId) != nullptr; }

  // Without obligatory ids there is nothing to prune, so the tests that leave them out look at the
  // reading of the list alone.
  static ObjectListAnswer::Result apply(const QJsonArray& items, std::optional<int> limit = std::nullopt,
                                        std::shared_ptr<FilterData> filter = nullptr, QSet<QString> obligatory = {}) {
    return ObjectListAnswer("Test List", std::move(filter), limit, std::move(obligatory), std::nullopt).apply(items);
  }

  // Declared before the log and so destroyed after it; both last until TearDown() has finished.
  TemporaryHome _home;
  LogCapture _log;
};

TEST_F(ObjectListAnswerTest, TakesAtMostTheLimit) {
  struct Case {
    std::optional<int> limit;
    int listed;
    size_t taken;
  };
  // A limit of 0 takes nothing, while no limit takes everything: {0, 4, 0} against {nullopt, 10,
  // 10}.
  const std::vector<Case> cases{{3, 10, 3}, {5, 10, 5}, {1, 10, 1}, {0, 4, 0}, {std::nullopt, 10, 10}};
  for (const auto& c : cases) {
    // No limit shows as -1 in the trace.
    SCOPED_TRACE(c.limit.value_or(-1));
    const auto [status, objects] = apply(answer(manyListed(c.listed)), c.limit);
    EXPECT_EQ(status, DataRequestStatus::success);
    EXPECT_EQ(objects.size(), c.taken);
  }
}

// B has neither revision nor rank and gets 1 and 0.5. The revision 2.5 of C is no whole number and
// gives the default 1, not a rounded 2. An entry without a location is taken with a null one.
TEST_F(ObjectListAnswerTest, ReadsEntriesWithTheirDefaults) {
  const auto [status, objects] =
      apply(answer({listed("A"), QJsonObject{{"objectId", "B"}}, QJsonObject{{"objectId", "C"}, {"revision", 2.5}}}));
  // Must end the test on failure, because at() throws for an id that is missing.
  ASSERT_EQ(status, DataRequestStatus::success);
  EXPECT_EQ(objects.at("A").revisionNumber, 2);
  EXPECT_DOUBLE_EQ(objects.at("A").rank, 0.9);
  EXPECT_EQ(objects.at("B").revisionNumber, 1);
  EXPECT_DOUBLE_EQ(objects.at("B").rank, 0.5);
  EXPECT_EQ(objects.at("C").revisionNumber, 1);
  EXPECT_EQ(objects.at("A").location, nullptr);
  EXPECT_TRUE(_log.contains("Got 3 object(s): Test List"));
}

// Only a location that can be read may exclude an entry. TEXT gives its latitude as the string
// "48.5"; taken as a number it would lie some 55 km from the centre and be dropped, but it counts
// as having no location and stays, like NOWHERE.
TEST_F(ObjectListAnswerTest, KeepsOnlyObjectsInsideTheFilterRadius) {
  auto filter = FilterData::create();
  filter->setLocationArea(LocationArea{48.0, 11.0, 1000});
  // 0.0089 degrees of latitude are about 990 m there, 0.0091 degrees about 1012 m.
  const auto [status, objects] = apply(
      answer({listedAt("NEAR", 48.0089, 11.0), listedAt("FAR", 48.0091, 11.0), listed("NOWHERE"),
              QJsonObject{{"objectId", "TEXT"}, {"location", QJsonObject{{"latitude", "48.5"}, {"longitude", 11}}}}}),
      std::nullopt, filter);
  ASSERT_EQ(status, DataRequestStatus::success);
  EXPECT_TRUE(objects.contains("NEAR"));
  EXPECT_FALSE(objects.contains("FAR"));
  EXPECT_TRUE(objects.contains("NOWHERE"));
  EXPECT_TRUE(objects.contains("TEXT"));
}

TEST_F(ObjectListAnswerTest, UnusableAnswersFailWithoutPruning) {
  addServerObject("HELD");
  // In turn: no items, a text in place of the record, a record without a list, a list that is an
  // object, and a list outside any record.
  const std::vector<QJsonArray> answers{{},
                                        {"NO ACK"},
                                        {QJsonObject{{"response", "Ok"}}},
                                        {QJsonObject{{"objectList", QJsonObject{}}}},
                                        {QJsonArray{listed("A")}}};
  for (const auto& items : answers) {
    SCOPED_TRACE(QJsonDocument(items).toJson(QJsonDocument::Compact).toStdString());
    // HELD is obligatory and in none of these answers, so it would be pruned if an unusable answer
    // were read as an empty list.
    const auto [status, objects] = apply(items, std::nullopt, FilterData::create(), {"HELD"});
    EXPECT_EQ(status, DataRequestStatus::failed);
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(held("HELD"));
  }
  EXPECT_TRUE(_log.contains("Error: Object request failed: Test List"));
}

TEST_F(ObjectListAnswerTest, ARefusalIsDamagedAndPrunesNothing) {
  addServerObject("HELD");
  // The list is present and empty, which would prune HELD if the response did not forbid it.
  const auto [status, objects] = apply({QJsonObject{{"response", "Failed"}, {"objectList", QJsonArray{}}}},
                                       std::nullopt, FilterData::create(), {"HELD"});
  EXPECT_EQ(status, DataRequestStatus::damaged);
  EXPECT_TRUE(held("HELD"));
}

// The entries are counted as received, before the limit of the request applies: 10001 is one too
// many even though just 1000 would be taken. The list is not cut to size, since pruning by a part
// of it would remove objects named in the rest.
TEST_F(ObjectListAnswerTest, ListsBeyondWhatTheServerCanSensiblySendAreRefusedWhole) {
  addServerObject("HELD");
  QJsonArray list = manyListed(10001);
  const auto [status, objects] = apply(answer(list), 1000, FilterData::create(), {"HELD"});
  EXPECT_EQ(status, DataRequestStatus::damaged);
  EXPECT_TRUE(objects.empty());
  EXPECT_TRUE(held("HELD")) << "a refused list prunes nothing";
  EXPECT_TRUE(_log.contains("Object list Test List refused: 10001 entries exceed the limit of 10000"));

  // An id no object could have is no object's: skipped, and the held object it cannot name is pruned.
  list = QJsonArray{listed("FIRST"), listed(QString(5000, 'X')), listed("../settings")};
  // Two of the three entries have unusable ids, one by its length and one by its path. They do not
  // spoil the list: FIRST is taken and the status is success.
  const auto [idStatus, idObjects] = apply(answer(list), 1000, FilterData::create(), {"HELD"});
  EXPECT_EQ(idStatus, DataRequestStatus::success);
  EXPECT_EQ(idObjects.size(), 1u);
  EXPECT_TRUE(idObjects.count("FIRST"));
}

TEST_F(ObjectListAnswerTest, PrunesHeldObjectsThatAreNoLongerListed) {
  for (const auto* id : {"S1", "S2", "S3", "S4", "S5"}) addServerObject(id);
  const QSet<QString> obligatory{"S1", "S2", "S3", "S4", "S5"};
  // Here the record is present and its list is empty, which is a valid answer saying that none of
  // the objects exist any more. An answer without items would fail instead.
  const auto [status, objects] = apply(answer({}), std::nullopt, FilterData::create(), obligatory);
  EXPECT_EQ(status, DataRequestStatus::success);
  EXPECT_TRUE(objects.empty());
  for (const auto& id : obligatory) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_FALSE(held(id));
    EXPECT_TRUE(_log.contains("Removed object " + id));
  }
}

// A local copy that holds nothing the user has not published (one the visitor only opened) leaves with the server
// copy the list no longer names, and the files it read through the server copy go with them.
TEST_F(ObjectListAnswerTest, APruneTakesALocalCopyWithoutUnpublishedChangesAlongWithTheFiles) {
  // Built in full because it needs a media entry that names a text file; the file is reached
  // through that entry.
  const auto server = ObjectServerData::create();
  server->decode(QJsonObject{{"objectId", "VISITED"},
                             {"creationTime", QJsonValue()},
                             {"rank", QJsonValue()},
                             {"tags", QJsonObject{}},
                             {"activators", QJsonObject{}},
                             {"mediaEntries", QJsonObject{{"M1", QJsonObject{{"mediaId", "M1"},
                                                                             {"textFileId", "TXT-VISITED"},
                                                                             {"creationTime", QJsonValue()},
                                                                             {"tags", QJsonObject{}}}}}}},
                 CodingContext::serverMessage());
  WorldServerData::shared()->addObject(server);
  const auto local = WorldLocalData::shared()->findOrCreateLocalObject("VISITED");
  // This changes the local copy, yet does not count as an unpublished change: the copy still goes
  // below.
  local->setWasUnlocked(true);
  // Asked from the model, so that the test writes to the very place where the file is looked for.
  const QString file = *MediaEntryData::textFileURL("TXT-VISITED");
  // The home is new and temporary, so the folder may not exist yet.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  QFile text(file);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("spoken text");
  // Closed before the prune, so that the content is written and no open handle stands in the way
  // of the removal.
  text.close();
  apply(answer({}), std::nullopt, FilterData::create(), {"VISITED"});
  EXPECT_FALSE(held("VISITED"));
  EXPECT_FALSE(WorldLocalData::shared()->findObject("VISITED"));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(_log.contains("Removed object VISITED"));
}

// The user's unpublished edit stays: the local copy holds what it showed and is no longer anybody's copy.
TEST_F(ObjectListAnswerTest, KeepsAnObjectWhoseLocalCopyHasUnpublishedChangesAsNoLongerOnTheServer) {
  addServerObject("EDITED");
  const auto local = WorldLocalData::shared()->findOrCreateLocalObject("EDITED");
  // A tag set on the local copy is what makes it count as changed, in contrast to the unlocking in
  // the test above.
  local->setTagValue("Description", "My own text");
  apply(answer({}), std::nullopt, FilterData::create(), {"EDITED"});
  EXPECT_FALSE(held("EDITED"));
  // The very same local object must remain, not one created anew with equal content.
  EXPECT_EQ(WorldLocalData::shared()->findObject("EDITED"), local);
  EXPECT_FALSE(local->master());
  EXPECT_TRUE(local->isNoLongerOnServer());
  EXPECT_EQ(local->tagValue("Description"), "My own text");
  EXPECT_TRUE(_log.contains("Kept object no longer on the server, with the user's changes: EDITED"));
}

// Being listed is what protects a held object, whether or not its entry is taken. DISTANT fails
// the circle of 100 m, FIRST has no location and fills the limit of 1, and LIMITED comes too late;
// both held ones stay.
TEST_F(ObjectListAnswerTest, ListedObjectsAreNeverPrunedEvenWhenNotTaken) {
  for (const auto* id : {"LIMITED", "DISTANT", "NUMERIC"}) addServerObject(id);
  auto filter = FilterData::create();
  filter->setLocationArea(LocationArea{0, 0, 100});
  // The last two entries come after the limit is reached and are still logged as wrong, so the
  // list is read to its end.
  const QJsonArray list{listedAt("DISTANT", 10, 10), listed("FIRST"), listed("LIMITED"), QJsonObject{{"objectId", 17}},
                        "not a record"};
  const auto [status, objects] = apply(answer(list), 1, filter, {"LIMITED", "DISTANT", "NUMERIC"});
  ASSERT_EQ(status, DataRequestStatus::success);
  EXPECT_EQ(objects.size(), 1u);
  EXPECT_TRUE(held("LIMITED"));
  EXPECT_TRUE(held("DISTANT"));
  // The numeric id names no object, so the held one is pruned.
  EXPECT_FALSE(held("NUMERIC"));
  EXPECT_TRUE(_log.contains("Received wrong object structure - no objectId"));
  EXPECT_TRUE(_log.contains("Received wrong object structure - unknown format"));
}

}  // namespace

}  // namespace object_list_answer_test
