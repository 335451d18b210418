/*
 * Checks which filters the download list gets from the user, the rights, the planned places and
 * the priority objects, and then how the scheduler turns those filters into queues and requests.
 * The first tests call the builder directly with a fixed time. The later ones run a scheduler on a
 * fake server whose answers they set beforehand, then drain the main queue and look at the queues
 * or at what the fake was asked. Settings and world data are shared instances, so the fixture
 * resets them after each test, and tests that loop over cases reset what they need in between.
 */
#include "server/DownloadFilterListBuilder.h"

#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "server/ServerObjectJson.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace download_filter_list_test {

namespace {

using Type = DownloadsManager::EntryType;
using DownloadMode = DownloadsManager::DownloadMode;

// The signed-in user of these tests; it has to differ from the other user's id in the revision
// test.
const QString userId = QStringLiteral("0123456789abcdef0123456789abcdef");

// Keeps the order of the list, so comparing with expected names also checks the order of the
// filters.
QStringList descriptions(const DownloadFilterListBuilder::FilterList& list) {
  QStringList result;
  for (const auto& entry : list) result.append(entry->description);
  return result;
}

// Gives the first match, or null if there is none, which lets a test check a filter's details just
// when it is there.
std::shared_ptr<DownloadFilterInfo> entryNamed(const DownloadFilterListBuilder::FilterList& list, const QString& name) {
  for (const auto& entry : list) {
    if (entry->description == name) return entry;
  }
  return nullptr;
}

class DownloadFilterListTest : public ::testing::Test {
 protected:
  void SetUp() override { SharedInstance<CameraManager>::replace(CameraManager::create(nullptr)); }
  // Queued work is run before the shared instances go, as it may still use them.
  void TearDown() override {
    drainMainQueue();
    SharedInstances::resetAll();
  }

  // Writes into the current shared settings, so a test that resets them must do so before signing
  // in, not after.
  static void signIn(bool showOwnObjects, const QSet<QString>& generalRights,
                     const std::map<QString, UserData::RightData>& groupRights) {
    const auto settings = SettingsManager::shared();
    settings->userData()->setUserId(userId);
    settings->userData()->setGeneralRights(UserData::RightData(generalRights));
    settings->userData()->setGroupRights(groupRights);
    settings->setShowMyObjectsEnabled(showOwnObjects);
  }

  static std::shared_ptr<PlannedPlaceData> planPlace(const QString& description, std::optional<QDateTime> from,
                                                     std::optional<QDateTime> until) {
    auto place = PlannedPlaceData::create();
    place->setDescription(description);
    place->setMinActivationTime(from);
    place->setMaxActivationTime(until);
    // The place goes straight into the list the settings hold; the builder finds it there without
    // being passed it.
    SettingsManager::shared()->plannedPlaces().push_back(place);
    return place;
  }

  static DownloadFilterListBuilder::FilterList build(const DownloadsManager::PriorityObjects& priorityObjects = {}) {
    return DownloadFilterListBuilder::build(priorityObjects, now);
  }

  // A fixed time keeps the places' time windows independent of the day the tests run.
  static inline const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
  // As a member it is built before SetUp and destroyed after TearDown, so the shared instances are
  // reset while the temporary home still exists.
  TemporaryHome home;
};

TEST_F(DownloadFilterListTest, OwnAndCooperativeDataFollowTheUserAndTheRights) {
  const UserData::RightData cooperative({"cooperative"});
  const UserData::RightData member({"member"});
  struct Case {
    const char* name;
    bool signedIn;
    bool showOwnObjects;
    QSet<QString> generalRights;
    std::map<QString, UserData::RightData> groupRights;
    // Names in the order the builder must give them; the groups below are those the cooperative
    // filter must have switched on.
    QStringList expected;
    QSet<QString> cooperativeGroups;
  };
  // A general cooperative right covers each group the user is a member of, as with G1 and G2;
  // without it just the groups carrying the right themselves count. Hiding the own objects drops
  // the cooperative data as well, even with the right.
  const std::vector<Case> cases{
      {"nobody signed in", false, true, {}, {}, {}, {}},
      {"own objects hidden", true, false, {"cooperative"}, {{"G1", member}}, {}, {}},
      {"cooperative everywhere", true, true, {"cooperative"}, {{"G1", member}, {"G2", member}},
       {"Own Data", "Cooperative Data"}, {"G1", "G2"}},
      {"cooperative in one group", true, true, {}, {{"G1", member}, {"G2", cooperative}},
       {"Own Data", "Cooperative Data"}, {"G2"}},
      {"cooperative nowhere", true, true, {}, {{"G1", member}}, {"Own Data"}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with fresh settings, so the rights and the sign-in of the case before do
    // not carry over.
    SharedInstance<SettingsManager>::reset();
    if (c.signedIn) signIn(c.showOwnObjects, c.generalRights, c.groupRights);
    const auto list = build();
    EXPECT_EQ(descriptions(list), c.expected);
    if (const auto own = entryNamed(list, "Own Data")) {
      EXPECT_EQ(own->priority, 150);
      EXPECT_TRUE(own->needAll);
      EXPECT_EQ(own->filter->creatorIds(), QSet<QString>{userId});
    }
    if (const auto shared = entryNamed(list, "Cooperative Data")) {
      EXPECT_EQ(shared->priority, 100);
      EXPECT_TRUE(shared->needAll);
      QSet<QString> enabled;
      // Each group id comes with a flag. In the case of one cooperative group, G2 must be the one
      // switched on; G1 may be listed as long as it is off.
      for (const auto& [groupId, on] : shared->filter->ownGroupIds()) {
        if (on) enabled.insert(groupId);
      }
      EXPECT_EQ(enabled, c.cooperativeGroups);
    }
  }
}

// Places are the user's own: one that is not (or no longer) in force is left out of the downloads, never deleted.
TEST_F(DownloadFilterListTest, OnlyPlannedPlacesInForceGetAFilterAndNoPlaceIsDeleted) {
  // 86400 seconds. With the fixed noon of 1 June, "Today" runs from noon on 31 May to noon on 2
  // June and contains it, while "Next week" starts a day later and "Yesterday" ended a day
  // earlier.
  const auto day = 24 * 3600;
  planPlace("Today", now.addSecs(-day), now.addSecs(day));
  planPlace("Next week", now.addSecs(day), now.addSecs(7 * day));
  planPlace("Yesterday", now.addSecs(-2 * day), now.addSecs(-day));
  // A place without an end gets no filter, although its start has passed: it is missing from the
  // expected names below.
  planPlace("Open ended", now.addSecs(-day), std::nullopt);
  const auto list = build();
  EXPECT_EQ(descriptions(list), QStringList({"Planned Today"}));
  // Far above the 150 of the user's own data, so a place in force outranks it.
  EXPECT_EQ(list.front()->priority, 1000);
  EXPECT_FALSE(list.front()->needAll);
  EXPECT_EQ(SettingsManager::shared()->plannedPlaces().size(), 4u);
}

TEST_F(DownloadFilterListTest, RecursivePriorityObjectsBringTheirSubobjects) {
  // The map's key and the object id are different things: "A" is just the key, and the filter
  // below must name "PARENT". The entry in normal mode brings no filter for its subobjects.
  DownloadsManager::PriorityObjects priorityObjects{
      {"A", DownloadsManager::PriorityObjectInfo::create("PARENT", 0, DownloadMode::objectRecursive)},
      {"B", DownloadsManager::PriorityObjectInfo::create("PLAIN", 0, DownloadMode::objectNormal)}};
  const auto list = build(priorityObjects);
  ASSERT_EQ(descriptions(list), QStringList({"Subobjects of Actives"}));
  EXPECT_EQ(list.front()->priority, 0.4);
  EXPECT_EQ(list.front()->filter->parentObjectIds(), QSet<QString>{"PARENT"});
}

// The scheduler with a fake server: the user's own objects are the one filter, so its queue shows the order.
class DownloadListRunTest : public DownloadFilterListTest {
 protected:
  // The base class goes first. The sign-in comes before any run, because without a user there
  // would be no filter for own data and the list would be empty.
  void SetUp() override {
    DownloadFilterListTest::SetUp();
    signIn(true, {}, {});
    // The lambda reads the member each time it is called, so a test can approve downloads after
    // the scheduler was made.
    downloads = DownloadsManager::create(fake, [this] { return approved; });
    SharedInstance<DownloadsManager>::replace(downloads);
  }
  // The requests the fake still holds hold the scheduler that holds the fake: a closed connection drops them.
  void TearDown() override {
    fake->calls.clear();
    DownloadFilterListTest::TearDown();
  }

  static std::shared_ptr<ObjectServerData> storeServerObject(const QString& objectId, qint64 revision,
                                                             const QJsonObject& tags = {}) {
    auto object = ObjectServerData::create();
    object->decode(serverObjectJson(objectId, tags), CodingContext::serverMessage());
    // The revision is set apart from the decoded JSON; it is what the scheduler compares with the
    // revision the server reports.
    object->setServerRevision(revision);
    WorldServerData::shared()->addObject(object);
    return object;
  }

  // Work that the update puts on the main queue is done when this returns, so a test can look at
  // the result right away.
  void runLists() {
    downloads->updateObjectLists();
    drainMainQueue();
  }

  // Needs a run before it, as it takes the first entry of the list. A list run builds new entries,
  // so call it again afterwards to see the current one.
  std::shared_ptr<DownloadFilterInfo> ownData() const { return downloads->filterList().front(); }

  // Gives -1 for an object that is not in the queue, a value that cannot be mistaken for a place
  // near the filter's priority of 150.
  double ownValue(const QString& objectId) const {
    const auto found = ownData()->listQueue.find({Type::object, objectId});
    return found ? found->first : -1;
  }

  std::shared_ptr<FakeDataRequest> fake = std::make_shared<FakeDataRequest>();
  bool approved = false;
  std::shared_ptr<DownloadsManager> downloads;
};

TEST_F(DownloadListRunTest, ObjectsAreOfferedInTheOrderOfTheirComments) {
  // Stored in the reverse of the expected order, so the order of arrival cannot make the test
  // pass.
  storeServerObject("OBJ-B", 1, {{"Comment", "B"}});
  storeServerObject("OBJ-A", 1, {{"Comment", "A"}});
  runLists();
  ASSERT_EQ(fake->listNames, QStringList({"Own Data"}));
  // The filter's priority of 150 plus a fraction that grows along the comments: 0.4 for "A", 0.5
  // for "B".
  EXPECT_DOUBLE_EQ(ownValue("OBJ-A"), 150.4);
  EXPECT_DOUBLE_EQ(ownValue("OBJ-B"), 150.5);
}

TEST_F(DownloadListRunTest, AnObjectMarkedForDeletionComesBackOnlyThroughTheServerList) {
  storeServerObject("GONE", 1);
  const auto local = WorldLocalData::shared()->findOrCreateLocalObject("GONE");
  local->setToBeDeleted(true);
  runLists();
  // The object is still in the server data, yet the mark on the local copy keeps it out of the
  // queue.
  EXPECT_EQ(ownValue("GONE"), -1);

  fake->lists["Own Data"] = {{"GONE", DataRequestObjectInfo{1, nullptr, 0.5}}};
  runLists();
  // Named by the server's list, the object is back at the bare 150, without a fraction for its
  // place among the comments.
  EXPECT_EQ(ownValue("GONE"), 150);
}

TEST_F(DownloadListRunTest, AFailedListKeepsTheObjectsOfTheLastOne) {
  fake->lists["Own Data"] = {{"LISTED", DataRequestObjectInfo{1, nullptr, 0.5}}};
  runLists();
  EXPECT_EQ(ownData()->serverObjectIds, QSet<QString>{"LISTED"});
  // Holding the entry keeps it alive past the next run, which puts a new one in its place.
  const auto first = ownData();
  // With no answer set for the list, the next request for it fails.
  fake->lists.clear();
  runLists();
  // Each run builds new entries; a failed reply leaves the new one empty and changes nothing else.
  EXPECT_TRUE(ownData()->serverObjectIds.isEmpty());
  EXPECT_EQ(first->serverObjectIds, QSet<QString>{"LISTED"});
}

TEST_F(DownloadListRunTest, OnlyObjectsWithANewerRevisionAreFetchedAgain) {
  struct Case {
    const char* name;
    qint64 listed;
    bool fetched;
  };
  // The object on the device has revision 2, so of the listed revisions 2, 1 and 3 just the last
  // is newer and leads to a fetch.
  const std::vector<Case> cases{{"same revision", 2, false}, {"older", 1, false}, {"newer", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // World data, recorded calls and scheduler start afresh in each case, so a fetch seen at the
    // end belongs to this case.
    SharedInstance<WorldServerData>::reset();
    fake->calls.clear();
    downloads = DownloadsManager::create(fake, [this] { return approved; });
    SharedInstance<DownloadsManager>::replace(downloads);
    storeServerObject("HELD", 2);
    downloads->setPriorityObject("KEY", "HELD", DownloadMode::objectAllData, nullptr, 0);
    drainMainQueue();
    approved = true;
    fake->objectRevisions = {{"HELD", c.listed}};
    runLists();
    // Index 0 holds the object ids whose revisions were asked for; index 2, in the next test,
    // holds the user ids. The question is asked in each case, so the answer alone decides about
    // the fetch.
    EXPECT_TRUE(fake->askedRevisions[0].contains("HELD"));
    EXPECT_EQ(fake->calledIds("objectData").contains("HELD"), c.fetched);
  }
}

TEST_F(DownloadListRunTest, ARevisionOfAnotherUserChangesNothing) {
  SettingsManager::shared()->userData()->setServerRevision(5);
  approved = true;
  // The other user's 9 is above the held 5 and must not be taken for the user's own, which at 5 is
  // unchanged.
  fake->userRevisions = {{"fedcba9876543210fedcba9876543210", 9}, {userId, 5}};
  runLists();
  EXPECT_EQ(fake->askedRevisions[2], QSet<QString>{userId});
  EXPECT_TRUE(fake->calledIds("requestUserStatus").isEmpty());

  // One above the held 5, so this time the user's data is asked for, and exactly once over both
  // runs.
  fake->userRevisions = {{userId, 6}};
  runLists();
  EXPECT_EQ(fake->calledIds("requestUserStatus"), QStringList({userId}));
}

// A room of the museum "MUSEUM" (or of a hall in it) in its group "GM", with a spoken text and recording in the
// language, a fifth of a city's objects.
void storeRoom(const QString& objectId, const QString& comment, const QString& language,
               const QString& parentId = QStringLiteral("MUSEUM"), const QString& recordingId = {}) {
  QJsonObject json =
      serverObjectJson(objectId, {{"Comment", comment}, {"ParentObjectId", parentId}, {"UserGroupId", "GM"}});
  // One spoken entry with a text and a recording. Passing a recording id changes the recording
  // alone, while the entry and its text keep their ids.
  json["mediaEntries"] = QJsonObject{
      {"M-" + objectId,
       QJsonObject{{"mediaId", "M-" + objectId}, {"textFileId", "TXT-" + objectId},
                   {"fileId", recordingId.isEmpty() ? "REC-" + objectId : recordingId}, {"creationTime", QJsonValue()},
                   {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", language}}}}}};
  auto object = ObjectServerData::create();
  object->decode(json, CodingContext::serverMessage());
  // Stays 1 also when a room is stored a second time, so such a change shows in the content and
  // not in the number.
  object->setServerRevision(1);
  WorldServerData::shared()->addObject(object);
}

// Each source queue by its list's name, as key, value and strings.
std::map<QString, std::map<std::pair<int, QString>, std::pair<double, QStringList>>> sourceQueues(
    const DownloadsManager& downloads) {
  // Sorted maps make two schedulers comparable whatever order their queues are walked in. A list
  // whose queue is empty does not appear at all, which is why the test checks the number of lists
  // first.
  std::map<QString, std::map<std::pair<int, QString>, std::pair<double, QStringList>>> queues;
  for (const auto& entry : downloads.filterList()) {
    entry->listQueue.forEachEntry([&](const DownloadQueueKey& key, double value, const QStringList& list) {
      queues[entry->description][{static_cast<int>(key.type), key.id}] = {value, list};
    });
  }
  return queues;
}

std::map<QString, double> progressWeights(const DownloadsManager& downloads) {
  std::map<QString, double> weights;
  for (const auto& entry : downloads.filterList()) weights[entry->description] = entry->listQueue.progressWeight();
  return weights;
}

// The download queue keeps what it took until its turn comes, and then passes over what no source wants any more:
// what counts is what it holds for the lists.
std::set<std::pair<int, QString>> queuedForTheLists(const DownloadsManager& downloads) {
  // Holds type and id without position or value, so it compares what is queued and not in which
  // order.
  std::set<std::pair<int, QString>> keys;
  for (const auto& key : downloads.toDownloadQueue().keys()) {
    const auto& lists = downloads.filterList();
    if (std::any_of(lists.begin(), lists.end(), [&key](const auto& entry) { return entry->listQueue.contains(key); }))
      keys.insert({static_cast<int>(key.type), key.id});
  }
  return keys;
}

// A run keeps the queues of the lists while nothing they are made of changes, takes in only the objects that changed
// otherwise, and a list run keeps them too but for what its answers change; after each change a run decides as a
// scheduler starting afresh on the same device with the same answers: the same queues, each entry at the same value,
// the same entries to fetch and the same progress.
TEST_F(DownloadListRunTest, ARunDecidesAsAFreshSchedulerWouldAfterEachChange) {
  SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
  SettingsManager::shared()->setCurrentLanguageId("en");
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("GM"));
  // ROOM-C is switched off below, so this setting matters for it until one of the changes lifts
  // it.
  SettingsManager::shared()->playingFilter()->setEnabledOnly(true);
  storeRoom("ROOM-A", "A", "en");
  storeRoom("ROOM-B", "B", "de");
  storeRoom("ROOM-C", "C", "en");
  WorldServerData::shared()->findObject("ROOM-C")->setTagValue("IsEnabled", "false");
  fake->lists["Own Data"] = {{"ROOM-A", DataRequestObjectInfo{1, nullptr, 0.5}}};
  // ROOM-E is named by the server but not stored on the device, so the queues also have an object
  // known by its id alone.
  fake->lists["Subobjects of Actives"] = {{"ROOM-B", DataRequestObjectInfo{1, nullptr, 0.5}},
                                          {"ROOM-E", DataRequestObjectInfo{1, nullptr, 0.5}}};
  // The recursive mode is what brings the second list, the subobjects of the museum.
  downloads->setPriorityObject("Active spot", "MUSEUM", DownloadMode::objectRecursive, nullptr, 1);
  runLists();
  ASSERT_EQ(fake->listNames, QStringList({"Own Data", "Subobjects of Actives"}));

  // The changes build on each other and must keep their order: ROOM-D arrives before it becomes
  // the user's own and later leaves, the hall is stored before it moves, and ROOM-B is visited
  // before that visit is marked and forgotten.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"nothing", [] {}},
      {"a comment puts a room first",
       [] { WorldServerData::shared()->findObject("ROOM-C")->setTagValue("Comment", "0"); }},
      {"a room arrives", [] { storeRoom("ROOM-D", "D", "en"); }},
      {"the visitor listens in German", [] { SettingsManager::shared()->setCurrentLanguageId("de"); }},
      {"the visitor asks for the closed rooms too",
       [] { SettingsManager::shared()->playingFilter()->setEnabledOnly(false); }},
      {"a room is visited", [] { WorldLocalData::shared()->findOrCreateLocalObject("ROOM-B"); }},
      {"a room is the user's own",
       [] { WorldServerData::shared()->findObject("ROOM-D")->setTagValue(TaggableData::creatorIdKey, userId); }},
      {"a room of a hall outside the museum arrives",
       [] {
         // The hall's parent is not the museum, so neither it nor ROOM-G belongs there yet. The
         // next change sets one tag on the hall, and ROOM-G has to follow without being touched
         // itself.
         storeRoom("HALL", "Hall", "en", "ELSEWHERE");
         storeRoom("ROOM-G", "G", "en", "HALL");
       }},
      {"the hall moves into the museum, and that room with it",
       [] { WorldServerData::shared()->findObject("HALL")->setTagValue("ParentObjectId", "MUSEUM"); }},
      {"a new revision of a room names another recording",
       [] { storeRoom("ROOM-A", "A", "en", "MUSEUM", "REC-ROOM-A-2"); }},
      {"a room leaves the device", [] { WorldServerData::shared()->removeObject("ROOM-D"); }},
      {"a visited room is marked for deletion",
       [] {
         // Finds the local copy that the earlier visit to ROOM-B created.
         const auto visited = WorldLocalData::shared()->findOrCreateLocalObject("ROOM-B");
         visited->setToBeDeleted(true);
         visited->markChanged(false, true);
       }},
      {"that visit is forgotten", [] { WorldLocalData::shared()->removeObject("ROOM-B"); }},
      {"the lists run again", [this] { runLists(); }},
      {"the museum's list names other rooms",
       [this] {
         // Drops ROOM-B and ROOM-E from the answer and names ROOM-C, which is on the device, and
         // ROOM-F, which is not.
         fake->lists["Subobjects of Actives"] = {{"ROOM-C", DataRequestObjectInfo{1, nullptr, 0.5}},
                                                 {"ROOM-F", DataRequestObjectInfo{1, nullptr, 0.5}}};
         runLists();
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    // The long-lived scheduler takes in the change with an ordinary run, not a list run, unless
    // the change itself started one.
    downloads->tick();
    // Uses the same fake, so it gets the same answers, and the same shared settings and world
    // data. It is not made the shared instance.
    const auto fresh = DownloadsManager::create(fake, [this] { return approved; });
    // Has to match the call made before the loop; otherwise the two schedulers would differ from
    // the start.
    fresh->setPriorityObject("Active spot", "MUSEUM", DownloadMode::objectRecursive, nullptr, 1);
    drainMainQueue();
    // Two schedulers with empty queues would compare equal and prove nothing, so both lists must
    // have entries.
    ASSERT_EQ(sourceQueues(*fresh).size(), 2U);
    EXPECT_EQ(sourceQueues(*downloads), sourceQueues(*fresh));
    EXPECT_EQ(queuedForTheLists(*downloads), queuedForTheLists(*fresh));
    // Compared exactly, without a tolerance: both schedulers have to arrive at the very same
    // numbers.
    EXPECT_EQ(progressWeights(*downloads), progressWeights(*fresh));
  }
}

// How many of the queues count each key for the progress, as each queue tells it.
DownloadListQueue::SharedCounts countedByEach(const std::vector<const DownloadListQueue*>& queues) {
  // Counts afresh from the queues themselves, as the yardstick for the shared counts. A key
  // counted by two queues gets 2, and one counted by none has no entry rather than a 0.
  DownloadListQueue::SharedCounts counts;
  for (const auto* queue : queues) {
    queue->forEachKey([&counts](const DownloadQueueKey& key, bool counted) {
      if (counted) ++counts[key];
    });
  }
  return counts;
}

// The progress looks a key up once in counts the lists share: they follow each list's own through changes of the
// objects, a queue taken over by the next run's list, and a list dropped.
TEST_F(DownloadListRunTest, SharedProgressCountsFollowEachListsOwn) {
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("GM"));
  storeRoom("ROOM-A", "A", "en");
  storeRoom("ROOM-B", "B", "en");
  // ROOM-B is the user's own and also in the museum, so both lists can want it and one key can be
  // counted twice.
  WorldServerData::shared()->findObject("ROOM-B")->setTagValue(TaggableData::creatorIdKey, userId);
  downloads->setPriorityObject("Active spot", "MUSEUM", DownloadMode::objectRecursive, nullptr, 1);
  runLists();
  // A copy of the list, which keeps these entries alive for the rest of the test.
  const auto lists = downloads->filterList();
  ASSERT_EQ(lists.size(), 2U);
  DownloadListQueue::SharedCounts counts;
  // The queues keep updating these counts from here on. The counts are destroyed before the copied
  // list, so both queues have to be detached before the test ends.
  for (const auto& entry : lists) entry->listQueue.shareCounts(&counts);
  EXPECT_EQ(counts, countedByEach({&lists[0]->listQueue, &lists[1]->listQueue}));
  // Equal but empty counts would make the comparison above worthless.
  EXPECT_FALSE(counts.empty());

  // One room arrives and one leaves, so the next run has to add keys to the shared counts as well
  // as take some out.
  storeRoom("ROOM-C", "C", "en");
  WorldServerData::shared()->removeObject("ROOM-A");
  downloads->tick();
  EXPECT_EQ(counts, countedByEach({&lists[0]->listQueue, &lists[1]->listQueue}));

  // The moved queue takes its share of the counts along: nothing is counted twice, and nothing is
  // lost.
  DownloadListQueue taken = std::move(lists[0]->listQueue);
  EXPECT_EQ(counts, countedByEach({&taken, &lists[1]->listQueue}));
  // Detaching takes this queue's share out, leaving what the other list counts: a key both had
  // counted goes from 2 to 1.
  taken.shareCounts(nullptr);
  EXPECT_EQ(counts, countedByEach({&lists[1]->listQueue}));
  lists[1]->listQueue.shareCounts(nullptr);
  // With the last queue detached no entry may remain, not even one at 0.
  EXPECT_TRUE(counts.empty());
}

}  // namespace

}  // namespace download_filter_list_test
