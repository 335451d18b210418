#include "server/DownloadsManager.h"

#include "core/CodingContext.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "server/DataFileWriter.h"
#include "server/FakeDataRequest.h"
#include "server/FileReports.h"
#include "server/ServerObjectJson.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace download_scheduler_test {

namespace {

using Type = DownloadsManager::EntryType;
using DownloadMode = DownloadsManager::DownloadMode;

struct ConnectionEndingRun {
  std::vector<int> badAskedAt;
  int connections = 1;
  // How many other requests ran beside "BAD" each time it was asked.
  std::vector<std::size_t> runningWithBad;
  QStringList answered;
};

class DownloadSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    downloads = makeDownloads();
    SharedInstance<DownloadsManager>::replace(downloads);
  }
  void TearDown() override {
    drainMainQueue();
    // The requests the fake still holds hold the scheduler that holds the fake: a closed connection drops them.
    fake->calls.clear();
    SharedInstances::resetAll();
  }

  std::shared_ptr<DownloadsManager> makeDownloads() {
    return DownloadsManager::create(
        fake, [this] { return approved; }, false, [this] { return now; }, [this] { return freeBytes; });
  }

  // A scheduler of its own that has asked for nothing yet, on an approved link.
  void startAfresh() {
    fake->calls.clear();
    downloads = makeDownloads();
    SharedInstance<DownloadsManager>::replace(downloads);
    approved = true;
  }

  // Each object under its own key with its own priority.
  void declareObjects(const std::vector<std::pair<QString, double>>& objects,
                      DownloadMode mode = DownloadMode::objectNormal) {
    for (const auto& [id, priority] : objects) downloads->setPriorityObject("KEY-" + id, id, mode, nullptr, priority);
    drainMainQueue();
  }

  static QJsonObject readFixture(const QString& name) {
    QFile file(fixturePath(QStringLiteral("downloads/")) + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  static std::shared_ptr<ObjectServerData> storeFixtureObject(const QString& name) {
    return storeObject(readFixture(name));
  }

  // The media object's files requested on an approved link, with a listener of what becomes of them.
  std::shared_ptr<FileReports> requestTheMediaObjectsFiles() {
    auto heard = std::make_shared<FileReports>();
    downloads->delegates().setDelegate("Test", heard);
    storeFixtureObject("media-object.json");
    declareObjects({{"OBJ-M", 0}}, DownloadMode::objectAllData);
    approved = true;
    downloads->tick();
    return heard;
  }

  static std::shared_ptr<ObjectServerData> storeObject(const QJsonObject& json) {
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(*object->userGroupId()));
    return object;
  }

  double queuedValue(Type type, const QString& id) const {
    const auto& map = downloads->toDownloadQueue().idToPriorityMap();
    const auto found = map.find({type, id});
    EXPECT_NE(found, map.end()) << id.toStdString();
    return found == map.end() ? -1 : found->second.priority;
  }

  // Runs the scheduler second by second on a server that answers in order, where "BAD" ends the connection each
  // time it is asked; the link is back three seconds later.
  ConnectionEndingRun runWithAnEntryThatEndsTheConnection(int seconds) {
    ConnectionEndingRun run;
    const auto start = now;
    std::optional<int> linkBackAt;
    for (int second = 0; second <= seconds; ++second) {
      now = start + std::chrono::seconds(second);
      if (linkBackAt == second) {
        approved = true;
        ++run.connections;
      }
      downloads->tick();
      drainMainQueue();
      bool connectionEnded = false;
      for (std::size_t index = 0; index < fake->calls.size(); ++index) {
        auto complete = std::exchange(fake->calls[index].complete, nullptr);
        if (!complete) continue;
        const QString id = fake->calls[index].id;
        if (id == "BAD" && !connectionEnded) {
          run.badAskedAt.push_back(second);
          run.runningWithBad.push_back(downloads->processingKeys().size() - 1);
          connectionEnded = true;
          approved = false;
          linkBackAt = second + 3;
        }
        if (!connectionEnded) run.answered.append(id);
        complete(connectionEnded ? DataRequestStatus::failed : DataRequestStatus::success);
        drainMainQueue();
      }
    }
    return run;
  }

  TemporaryHome home;
  std::shared_ptr<FakeDataRequest> fake = std::make_shared<FakeDataRequest>();
  bool approved = false;
  std::chrono::steady_clock::time_point now;
  std::optional<qint64> freeBytes = 1 << 30;
  std::shared_ptr<DownloadsManager> downloads;
};

// Every value of the download progress, as the home's bar is told it.
struct ProgressValues : DownloadsProgressDelegate {
  void downloadProgressChanged(bool, double progress) override { values.push_back(progress); }
  double last() const { return values.empty() ? 0 : values.back(); }
  std::vector<double> values;
};

TEST_F(DownloadSchedulerTest, NothingStartsBeforeApprovalThenTheFourSmallestRunAndEachCompletionStartsTheNext) {
  declareObjects({{"E", 5}, {"A", 1}, {"D", 4}, {"B", 2}, {"C", 3}});
  downloads->tick();
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(downloads->toDownloadQueue().count(), 5u);

  approved = true;
  downloads->tick();
  EXPECT_EQ(fake->ids(), QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(downloads->processingKeys().size(), 4u);

  fake->calls[0].complete(DataRequestStatus::failed);
  EXPECT_EQ(fake->calls.size(), 4u) << "the next start is posted, not run inside the completion";
  drainMainQueue();
  EXPECT_EQ(fake->ids(), QStringList({"A", "B", "C", "D", "E"}));
}

TEST_F(DownloadSchedulerTest, AnEntryLostWithTheConnectionIsAskedAgainOnlyWhenWorthARetry) {
  struct Case {
    const char* name;
    DataRequestStatus status;
    bool askedAgain;
  };
  const std::vector<Case> cases{{"failed", DataRequestStatus::failed, true},
                                {"not there", DataRequestStatus::notExist, true},
                                {"damaged", DataRequestStatus::damaged, false},
                                {"done", DataRequestStatus::success, false},
                                {"nothing to do", DataRequestStatus::nothingToDo, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    declareObjects({{"OBJ", 3}});
    downloads->tick();
    ASSERT_EQ(fake->ids(), QStringList({"OBJ"}));
    approved = false;
    fake->calls[0].complete(c.status);
    drainMainQueue();
    downloads->tick();
    EXPECT_EQ(fake->calls.size(), 1u) << "nothing starts while the link is not approved";
    approved = true;
    // The wait of a request lost with the connection begins once the link is back.
    downloads->tick();
    now += DownloadsManager::longestRetryDelay;
    downloads->tick();
    EXPECT_EQ(fake->calls.size(), c.askedAgain ? 2u : 1u);
  }
}

TEST_F(DownloadSchedulerTest, AnObjectOnlyOnTheDeviceIsReadyAtOnceAndQueuesNothing) {
  auto local = ObjectLocalData::create();
  local->setTagValue(ObjectData::userGroupIdTag, "G1");
  WorldLocalData::shared()->addObject(local);
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G1"));
  QStringList ready;
  downloads->setPriorityObject("KEY", local->objectId(), DownloadMode::objectNormal,
                               [&ready](const QString& id) { ready.append(id); }, 0);
  drainMainQueue();
  downloads->tick();
  EXPECT_EQ(ready, QStringList({local->objectId()}));
  EXPECT_TRUE(downloads->toDownloadQueue().isEmpty());
}

TEST_F(DownloadSchedulerTest, AudioAndTextOfAnEntryFollowItsKindAndTheMainPictureComesFirst) {
  storeFixtureObject("media-object.json");
  declareObjects({{"OBJ-M", 0}}, DownloadMode::objectAllData);
  downloads->tick();
  struct Case {
    const char* entry;
    QString audio;
    QString text;
    double audioAfterText;
  };
  // Audio 1 / 2 (parent soundtrack) after the base for speech, 5 / 7 for documents; texts 0.5 / 1.5 and 0.1 / 0.2.
  const std::vector<Case> cases{{"speak", "REC-S", "TXT-S", 0.5},
                                {"speak in a soundtrack", "REC-SP", "TXT-SP", 0.5},
                                {"document", "REC-D", "TXT-D", 4.9},
                                {"document in a soundtrack", "REC-DP", "TXT-DP", 6.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_NEAR(queuedValue(Type::soundtrackFile, c.audio) - queuedValue(Type::textFile, c.text), c.audioAfterText,
                1e-9);
  }
  EXPECT_NEAR(queuedValue(Type::textFile, "TXT-SP") - queuedValue(Type::textFile, "TXT-S"), 1.0, 1e-9);
  EXPECT_LT(queuedValue(Type::avatarFile, "PIC-M"), queuedValue(Type::textFile, "TXT-D"));
  EXPECT_LT(queuedValue(Type::avatarFile, "PIC-M"), queuedValue(Type::avatarFile, "PIC-O"));
}

// The same object twice, once locked: its other pictures wait behind everything the visitor can use at once.
TEST_F(DownloadSchedulerTest, ALockedObjectKeepsItsAudioTextAndMainPictureButQueuesOtherPicturesLater) {
  const QJsonObject open = readFixture("media-object.json");
  QJsonDocument lockedText(open);
  QString text = QString::fromUtf8(lockedText.toJson());
  text.replace("\"OBJ-M\"", "\"OBJ-L\"").replace("\"REC-", "\"L-REC-").replace("\"TXT-", "\"L-TXT-");
  text.replace("\"PIC-M\"", "\"L-PIC-M\"").replace("\"PIC-O\"", "\"L-PIC-O\"");
  QJsonObject locked = QJsonDocument::fromJson(text.toUtf8()).object();
  QJsonObject tags = locked["tags"].toObject();
  tags.insert("NeedUnlock", "true");
  locked.insert("tags", tags);
  storeObject(open);
  storeObject(locked);
  declareObjects({{"OBJ-M", 0}, {"OBJ-L", 0}}, DownloadMode::objectAllData);
  struct Case {
    Type type;
    QString id;
    double later;
  };
  const std::vector<Case> cases{{Type::soundtrackFile, "REC-S", 0}, {Type::textFile, "TXT-S", 0},
                                {Type::soundtrackFile, "REC-D", 0}, {Type::textFile, "TXT-DP", 0},
                                {Type::avatarFile, "PIC-M", 0},     {Type::avatarFile, "PIC-O", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_NEAR(queuedValue(c.type, "L-" + c.id) - queuedValue(c.type, c.id), c.later, 1e-9);
  }
}

// Without the stop at an entry already queued as early, the expansion would follow the loop for ever.
TEST_F(DownloadSchedulerTest, ObjectsNamingEachOtherAsParentAreExpandedOnce) {
  for (const auto& [id, parent] : {std::pair{"LOOP-A", "LOOP-B"}, std::pair{"LOOP-B", "LOOP-A"}}) {
    storeObject({{"objectId", id},
                 {"creationTime", QJsonValue()},
                 {"rank", QJsonValue()},
                 {"tags", QJsonObject{{"UserGroupId", "G1"}, {"ParentObjectId", parent}}},
                 {"activators", QJsonObject{}},
                 {"mediaEntries", QJsonObject{{"PIC", QJsonObject{{"mediaId", "PIC"},
                                                                  {"fileId", "PIC-" + QString(id)},
                                                                  {"creationTime", QJsonValue()},
                                                                  {"tags", QJsonObject{{"MediaType", "avatar"}}}}}}}});
  }
  declareObjects({{"LOOP-A", 0}}, DownloadMode::objectAllData);
  // The parent follows with the value of the object that names it, so its picture comes after the object's.
  EXPECT_LT(queuedValue(Type::avatarFile, "PIC-LOOP-A"), queuedValue(Type::avatarFile, "PIC-LOOP-B"));
}

TEST_F(DownloadSchedulerTest, AFileRemovedAfterItsDownloadIsFetchedAgain) {
  storeFixtureObject("media-object.json");
  const auto path = *MediaEntryData::textFileURL("TXT-S");
  ASSERT_TRUE(DataFileWriter::write(path, "text", "Test write failed: "));
  declareObjects({{"OBJ-M", 0}}, DownloadMode::objectAllData);
  EXPECT_FALSE(downloads->toDownloadQueue().contains({Type::textFile, "TXT-S"}));
  EXPECT_FALSE(downloads->isDownloadPending(Type::textFile, "TXT-S", false));

  QFile::remove(path);
  downloads->tick();
  EXPECT_TRUE(downloads->toDownloadQueue().contains({Type::textFile, "TXT-S"}));
  EXPECT_TRUE(downloads->isDownloadPending(Type::textFile, "TXT-S", false));
}

TEST_F(DownloadSchedulerTest, AFileTheServerRefusesIsReportedAndNeverAwaitedAgain) {
  const auto heard = requestTheMediaObjectsFiles();
  // Whatever comes before the two texts is done with.
  for (size_t index = 0; index < fake->calls.size() && !(fake->ids().contains("TXT-S") && fake->ids().contains("TXT-D"));
       ++index) {
    fake->calls[index].complete(DataRequestStatus::nothingToDo);
    drainMainQueue();
  }
  ASSERT_TRUE(fake->ids().contains("TXT-S") && fake->ids().contains("TXT-D"));

  fake->calls[static_cast<size_t>(fake->ids().indexOf("TXT-D"))].complete(DataRequestStatus::notExist);
  fake->calls[static_cast<size_t>(fake->ids().indexOf("TXT-S"))].complete(DataRequestStatus::damaged);
  drainMainQueue();
  EXPECT_EQ(heard->failed, QStringList({"TXT-S"}));
  EXPECT_TRUE(downloads->hasFailedForGood(Type::textFile, "TXT-S"));
  EXPECT_FALSE(downloads->hasFailedForGood(Type::textFile, "TXT-D")) << "a file not there yet may come later";
}

// The settings replace their playing filter when they load. A scheduler made before that still rates against
// the visitor's filter: the object of a private group the visitor has turned on brings its files.
TEST_F(DownloadSchedulerTest, ObjectsAreRatedAgainstThePlayingFilterInForce) {
  storeFixtureObject("media-object.json");
  (*WorldServerData::shared()->groups())["G1"]->setTagValue(UserGroupData::accessibilityKey, "private");
  SettingsManager::shared()->playingFilter()->setGroupEnabled("G1", true);
  SettingsManager::shared()->save();
  SharedInstance<SettingsManager>::reset();
  downloads = DownloadsManager::create(fake, [this] { return approved; });
  SharedInstance<DownloadsManager>::replace(downloads);
  SettingsManager::shared()->load();
  ASSERT_TRUE(SettingsManager::shared()->playingFilter()->isGroupEnabled("G1"));
  declareObjects({{"OBJ-M", 0}});
  downloads->tick();
  EXPECT_TRUE(downloads->toDownloadQueue().contains({Type::textFile, "TXT-S"}));
}

// A hall of the public group "G0" whose sub-object "CHILD" (a text, a recording, a picture) belongs to the public group
// "G1"; the server's list of the hall's sub-objects names "CHILD" and "NEW", which the device does not hold yet.
void storeHallWithAChildOfAnotherGroup() {
  const QJsonObject speak{{"mediaId", "SPEAK"},
                          {"fileId", "REC-C"},
                          {"textFileId", "TXT-C"},
                          {"creationTime", QJsonValue()},
                          {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}};
  const QJsonObject picture{
      {"mediaId", "PIC"}, {"fileId", "PIC-C"}, {"creationTime", QJsonValue()}, {"tags", QJsonObject{{"MediaType", "avatar"}}}};
  QJsonObject child = serverObjectJson("CHILD", {{"UserGroupId", "G1"}, {"ParentObjectId", "HALL"}});
  child.insert("mediaEntries", QJsonObject{{"SPEAK", speak}, {"PIC", picture}});
  for (const auto& json : {serverObjectJson("HALL", {{"UserGroupId", "G0"}}), child}) {
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
  }
  for (const char* groupId : {"G0", "G1"}) {
    auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(UserGroupData::accessibilityKey, "public");
    WorldServerData::shared()->groups()->insert(group);
  }
}

// What a group the visitor turned off in the playing filter hides is fetched by no list over that filter: neither the
// files of its objects the device holds nor its objects that a list named before, whether the group went off before
// the first run or while its files came.
TEST_F(DownloadSchedulerTest, NothingOfAGroupTurnedOffInThePlayingFilterIsFetched) {
  const QStringList hidden{"REC-C", "TXT-C", "PIC-C", "NEW"};
  for (const bool offBeforeTheFirstRun : {true, false}) {
    SCOPED_TRACE(offBeforeTheFirstRun ? "off before the first run" : "off while downloading");
    TearDown();
    SetUp();
    storeHallWithAChildOfAnotherGroup();
    const auto playingFilter = SettingsManager::shared()->playingFilter();
    // The server's list leaves out what the filter hides.
    fake->lists["Subobjects of Actives"] = {{"CHILD", {}}, {"NEW", {}}};
    if (offBeforeTheFirstRun) {
      playingFilter->setGroupEnabled("G1", false);
      fake->lists["Subobjects of Actives"] = {};
    }
    approved = true;
    declareObjects({{"HALL", 0}}, DownloadMode::objectRecursive);
    if (!offBeforeTheFirstRun) {
      ASSERT_TRUE(fake->ids().contains("NEW")) << "the group is on: its objects come";
      playingFilter->setGroupEnabled("G1", false);
      fake->lists["Subobjects of Actives"] = {};
      for (auto& call : fake->calls) {
        if (const auto complete = std::exchange(call.complete, nullptr)) complete(DataRequestStatus::failed);
      }
      fake->calls.clear();
    }
    for (int second = 0; second < 120; ++second) {
      now += std::chrono::seconds(1);
      downloads->tick();
      drainMainQueue();
    }
    for (const auto& id : hidden) EXPECT_FALSE(fake->ids().contains(id)) << id.toStdString();
  }
}

// While the disk is full every answer would be thrown away: the files wait but for one tried now and then, after waits
// that double from a second up to a minute, while objects still come. Room coming back lets a try go at once, and the
// first file stored lets the others go again.
TEST_F(DownloadSchedulerTest, AFullDiskHoldsTheFilesBackButForATryNowAndThen) {
  freeBytes = 4096;
  requestTheMediaObjectsFiles();
  const auto fileRequests = [this] {
    return fake->calledIds("getMediaData").size() + fake->calledIds("getTextData").size();
  };
  const auto answerEveryRequest = [this](DataRequestStatus fileStatus) {
    for (std::size_t index = 0; index < fake->calls.size(); ++index) {
      const bool isObject = fake->calls[index].event == "objectData";
      if (const auto complete = std::exchange(fake->calls[index].complete, nullptr))
        complete(isObject ? DataRequestStatus::failed : fileStatus);
      drainMainQueue();
    }
  };
  ASSERT_EQ(fileRequests(), 4u);
  const auto start = now;
  std::map<int, std::size_t> askedAt;
  for (int second = 0; second <= 130; ++second) {
    now = start + std::chrono::seconds(second);
    if (second == 20) declareObjects({{"OTHER", 5}});
    const auto before = fileRequests();
    downloads->tick();
    if (fileRequests() > before) askedAt[second] = fileRequests() - before;
    if (second == 20) {
      EXPECT_TRUE(fake->pending("OTHER", "objectData")) << "objects still come";
    }
    answerEveryRequest(DataRequestStatus::noRoom);
  }
  EXPECT_EQ(askedAt, (std::map<int, std::size_t>{{1, 1}, {3, 1}, {7, 1}, {15, 1}, {31, 1}, {63, 1}, {123, 1}}));

  // The visitor makes room: a file is tried at the next run, and once it is stored the others follow four at a time.
  freeBytes = *freeBytes + (1 << 20);
  now += std::chrono::seconds(1);
  auto before = fileRequests();
  downloads->tick();
  EXPECT_EQ(fileRequests() - before, 1u);
  answerEveryRequest(DataRequestStatus::success);
  before = fileRequests();
  downloads->tick();
  EXPECT_EQ(fileRequests() - before, DownloadsManager::maxRunningDownloads);
}

// A file that failed waits to be asked again, and until it is here it is missing: while every file of the object waits,
// the bar stays where it was and does not read full.
TEST_F(DownloadSchedulerTest, TheProgressCountsAFileWaitingAfterAFailureAsMissing) {
  for (const auto status : {DataRequestStatus::failed, DataRequestStatus::noRoom}) {
    SCOPED_TRACE(status == DataRequestStatus::failed ? "failed" : "no room");
    TearDown();
    SetUp();
    requestTheMediaObjectsFiles();
    const double whileAsked = downloads->oldDownloadProgressValue();
    ASSERT_LT(whileAsked, 1.0);
    for (bool answered = true; answered;) {
      answered = false;
      for (std::size_t index = 0; index < fake->calls.size(); ++index) {
        if (const auto complete = std::exchange(fake->calls[index].complete, nullptr)) {
          complete(status);
          answered = true;
        }
      }
      drainMainQueue();
      downloads->tick();
    }
    EXPECT_DOUBLE_EQ(downloads->oldDownloadProgressValue(), whileAsked);
  }
}

// Before the lists have told what there is, nothing says the downloads are done; once they have, the bar reads full
// when nothing is missing.
TEST_F(DownloadSchedulerTest, TheProgressIsNotFullBeforeTheListsAreIn) {
  const auto progress = std::make_shared<ProgressValues>();
  downloads->setProgressDelegate(progress);
  approved = true;
  downloads->tick();
  EXPECT_LT(downloads->oldDownloadProgressValue(), 1.0);
  downloads->updateObjectLists();
  drainMainQueue();
  downloads->tick();
  EXPECT_EQ(downloads->oldDownloadProgressValue(), 1.0);
}

// What a download finds on its way (an object declared that comes with files of its own) lengthens the way that is
// left: the bar never goes back, and reads full only once every file is here.
TEST_F(DownloadSchedulerTest, TheProgressNeverGoesBackWhileTheDownloadFindsMoreToFetch) {
  const auto progress = std::make_shared<ProgressValues>();
  downloads->setProgressDelegate(progress);
  downloads->updateObjectLists();
  drainMainQueue();
  requestTheMediaObjectsFiles();
  // A full bar before, from when there was nothing to fetch, is not this download's.
  progress->values = {downloads->oldDownloadProgressValue()};
  declareObjects({{"OBJ-L", 1}}, DownloadMode::objectAllData);
  // The server sends each file, and the second object with files of its own named apart from the first one's.
  const auto answer = [this](const FakeDataRequest::Call& call) {
    if (call.event == "objectData") {
      QString text = QString::fromUtf8(QJsonDocument(readFixture("media-object.json")).toJson());
      text.replace("\"OBJ-M\"", "\"OBJ-L\"").replace("\"REC-", "\"L-REC-").replace("\"TXT-", "\"L-TXT-");
      text.replace("\"PIC-", "\"L-PIC-");
      storeObject(QJsonDocument::fromJson(text.toUtf8()).object());
      return;
    }
    const auto path = call.event == "getTextData"   ? MediaEntryData::textFileURL(call.id)
                      : call.id.contains("PIC")     ? MediaEntryData::avatarImageFileURL(call.id)
                                                    : MediaEntryData::recordingFileURL(call.id);
    ASSERT_TRUE(DataFileWriter::write(*path, "x", "Test write failed: "));
  };
  for (int round = 0; round < 100; ++round) {
    const auto call = std::find_if(fake->calls.begin(), fake->calls.end(), [](const auto& c) { return c.complete; });
    if (call == fake->calls.end()) break;
    ASSERT_NO_FATAL_FAILURE(answer(*call));
    std::exchange(call->complete, nullptr)(DataRequestStatus::success);
    drainMainQueue();
    downloads->tick();
  }
  EXPECT_TRUE(fake->ids().contains("L-TXT-S"));
  ASSERT_FALSE(progress->values.empty());
  EXPECT_TRUE(std::is_sorted(progress->values.begin(), progress->values.end()));
  EXPECT_EQ(progress->last(), 1.0);
}

TEST_F(DownloadSchedulerTest, AWaitedEntryMovesToTheFront) {
  declareObjects({{"A", 1}, {"B", 5}});
  downloads->tick();
  EXPECT_TRUE(downloads->isDownloadPending(Type::object, "B", true));
  EXPECT_FALSE(downloads->isDownloadPending(Type::object, "UNKNOWN", true));
  approved = true;
  downloads->tick();
  EXPECT_EQ(fake->ids().first(), "B");
}

TEST_F(DownloadSchedulerTest, AFailingEntryIsAskedAgainAfterWaitsThatGrowToAMinute) {
  struct Case {
    const char* name;
    std::function<void()> declare;
    QString id;
  };
  const std::vector<Case> cases{
      {"object", [this] { declareObjects({{"OBJ", 3}}); }, "OBJ"},
      {"group of the signed-in user",
       [] {
         const auto user = SettingsManager::shared()->userData();
         user->setUserId("0123456789abcdef0123456789abcdef");
         user->setGroupRights({{"G1", UserData::RightData::initFromIdList("read")}});
       },
       "G1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    c.declare();
    const auto start = now;
    std::vector<int> askedAt;
    for (int second = 0; second <= 200; ++second) {
      now = start + std::chrono::seconds(second);
      downloads->tick();
      for (size_t index = 0; index < fake->calls.size(); ++index) {
        auto& call = fake->calls[index];
        if (call.id != c.id || !call.complete) continue;
        askedAt.push_back(second);
        std::exchange(call.complete, nullptr)(DataRequestStatus::failed);
        drainMainQueue();
      }
    }
    EXPECT_EQ(askedAt, (std::vector<int>{0, 1, 3, 7, 15, 31, 63, 123, 183}));
  }
}

// An answer that comes not whole carries the whole file each time; three in a row, and the server holds the file so.
TEST_F(DownloadSchedulerTest, AFileAnsweredNotWholeThreeTimesInARowIsGivenUp) {
  using Status = DataRequestStatus;
  struct Case {
    const char* name;
    std::vector<Status> answers;
    std::vector<int> askedAt;
  };
  const std::vector<Case> cases{
      {"not whole each time", {Status::notWhole, Status::notWhole, Status::notWhole}, {0, 1, 3}},
      {"a failure between starts the count anew",
       {Status::notWhole, Status::notWhole, Status::failed, Status::notWhole, Status::notWhole, Status::notWhole},
       {0, 1, 3, 7, 15, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    const auto heard = requestTheMediaObjectsFiles();
    const auto start = now;
    std::vector<int> askedAt;
    for (int second = 0; second <= 700 && askedAt.size() <= c.answers.size(); ++second) {
      now = start + std::chrono::seconds(second);
      downloads->tick();
      for (size_t index = 0; index < fake->calls.size(); ++index) {
        auto complete = std::exchange(fake->calls[index].complete, nullptr);
        if (!complete) continue;
        // The object's other files are refused, so that only the picture is asked again.
        const bool picture = fake->calls[index].id == "PIC-M";
        if (picture) askedAt.push_back(second);
        complete(picture && askedAt.size() <= c.answers.size() ? c.answers[askedAt.size() - 1] : Status::damaged);
        drainMainQueue();
      }
    }
    EXPECT_EQ(askedAt, c.askedAt);
    EXPECT_TRUE(downloads->hasFailedForGood(Type::avatarFile, "PIC-M"));
    EXPECT_TRUE(heard->failed.contains("PIC-M")) << "whoever waits for it hears that it will not come";
  }
}

// A priority object that will not come in this run, its object or its group given up, is reported to its caller once,
// at once to a caller that declares it later, and is never ready. What fails for now, with the link up or lost with
// it, and what has not come not whole often enough yet, keeps the caller waiting.
TEST_F(DownloadSchedulerTest, APriorityObjectWhoseObjectOrGroupIsGivenUpIsReportedOnceWhatFailsForNowKeepsItsWait) {
  using Status = DataRequestStatus;
  struct Case {
    const char* name;
    // "NEW" is not on the device; "HELD" is, in the group "GW" that is not.
    QString objectId;
    QString askedId;
    std::vector<Status> answers;
    bool linkStaysUp;
    bool givenUp;
  };
  const std::vector<Case> cases{
      {"the object refused", "NEW", "NEW", {Status::damaged}, true, true},
      {"the object failed", "NEW", "NEW", {Status::failed}, true, false},
      {"the object lost with the link", "NEW", "NEW", {Status::failed}, false, false},
      {"its group refused", "HELD", "GW", {Status::damaged}, true, true},
      {"its group not whole three times in a row", "HELD", "GW", {Status::notWhole, Status::notWhole, Status::notWhole},
       true, true},
      {"its group not whole twice", "HELD", "GW", {Status::notWhole, Status::notWhole}, true, false},
      {"its group failed", "HELD", "GW", {Status::failed}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    const auto held = ObjectServerData::create("HELD");
    held->setTagValue(ObjectData::userGroupIdTag, "GW");
    WorldServerData::shared()->addObject(held);
    QStringList heard;
    const auto declare = [&](const QString& key) {
      downloads->setPriorityObject(
          key, c.objectId, DownloadMode::objectNormal, [&heard](const QString& id) { heard.append("ready " + id); }, 0,
          [&heard](const QString& id) { heard.append("given up " + id); });
    };
    declare("KEY");
    drainMainQueue();
    for (const Status answer : c.answers) {
      // Past any wait after a failure.
      now += DownloadsManager::longestRetryDelay;
      approved = true;
      downloads->tick();
      const auto call = fake->pending(c.askedId);
      ASSERT_NE(call, nullptr);
      approved = c.linkStaysUp;
      std::exchange(call->complete, nullptr)(answer);
      drainMainQueue();
    }
    const QStringList givenUp{"given up " + c.objectId};
    EXPECT_EQ(heard, c.givenUp ? givenUp : QStringList{});
    declare("LATER");
    EXPECT_EQ(heard, c.givenUp ? givenUp + givenUp : QStringList{});
  }
}

// Whatever is in flight when the connection ends is lost with it, and one of those requests may have ended it: its
// answer was over the message limit, or the server drops the connection rather than answer it. A weak link loses
// requests just as well, so the entry is never given up: it is asked a few times and then only rarely.
TEST_F(DownloadSchedulerTest, AnEntryWhoseAnswerEndsTheConnectionIsAskedAFewTimesAndThenRarelyWhileTheOthersGoOn) {
  declareObjects({{"BAD", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"F", 6}});
  approved = true;
  auto run = runWithAnEntryThatEndsTheConnection(1400);
  run.answered.sort();
  EXPECT_EQ(run.answered, QStringList({"B", "C", "D", "E", "F"}));
  // Lost once, it opens the next connection with the others lost beside it. Each further wait begins when the link
  // is back: 10 s, then ten times as long each time, up to ten minutes.
  EXPECT_EQ(run.badAskedAt, (std::vector<int>{0, 3, 16, 119, 722, 1325}));
  EXPECT_EQ(run.connections, 7);
  EXPECT_FALSE(downloads->hasFailedForGood(Type::object, "BAD"));
  EXPECT_TRUE(downloads->isDownloadPending(Type::object, "BAD", false));
  EXPECT_EQ(run.runningWithBad, (std::vector<std::size_t>{3, 3, 0, 0, 0, 0}))
      << "lost a second time in a row, an entry is asked again alone";
}

TEST_F(DownloadSchedulerTest, AnEntryWaitingAfterFailuresIsAskedAtOnceOnRequestOrAfterARestart) {
  declareObjects({{"BAD", 1}, {"REFUSED", 2}});
  approved = true;
  downloads->tick();
  std::exchange(fake->calls[1].complete, nullptr)(DataRequestStatus::damaged);
  ASSERT_EQ(runWithAnEntryThatEndsTheConnection(150).badAskedAt, (std::vector<int>{0, 3, 16, 119}));
  EXPECT_FALSE(downloads->askAgainAtUsersRequest(Type::object, "REFUSED")) << "the server's refusal stands";
  EXPECT_FALSE(downloads->askAgainAtUsersRequest(Type::object, "UNKNOWN"));

  EXPECT_TRUE(downloads->askAgainAtUsersRequest(Type::object, "BAD"));
  EXPECT_FALSE(downloads->askAgainAtUsersRequest(Type::object, "BAD")) << "asked for already";
  // Asked at once; ending the connection again, it waits the longest wait before the next ask.
  EXPECT_EQ(runWithAnEntryThatEndsTheConnection(700).badAskedAt, (std::vector<int>{0, 603}));

  startAfresh();
  declareObjects({{"BAD", 1}});
  downloads->tick();
  EXPECT_EQ(fake->ids(), QStringList({"BAD"}));
}

// The old server's refusals and waits do not hold for the new one, and an answer the old server still owed when the
// user switched is not taken for the new server's.
TEST_F(DownloadSchedulerTest, AServerSwitchForgetsTheOldServersRefusalsWaitsAndLateAnswers) {
  declareObjects({{"REFUSED", 1}, {"WAITING", 2}, {"LATE", 3}});
  approved = true;
  downloads->tick();
  ASSERT_EQ(fake->ids(), QStringList({"REFUSED", "WAITING", "LATE"}));
  std::exchange(fake->calls[0].complete, nullptr)(DataRequestStatus::damaged);
  std::exchange(fake->calls[1].complete, nullptr)(DataRequestStatus::failed);
  const auto late = std::exchange(fake->calls[2].complete, nullptr);
  drainMainQueue();
  downloads->tick();
  ASSERT_EQ(fake->calls.size(), 3u) << "refused, waiting and on its way";

  downloads->forgetServer();
  late(DataRequestStatus::failed);
  drainMainQueue();
  downloads->tick();
  EXPECT_EQ(fake->ids(), QStringList({"REFUSED", "WAITING", "LATE", "REFUSED", "WAITING", "LATE"}));
}

// A switch leaves nothing of the old server's queued. A file the old server still sent lands after the switch took
// away what it takes: it stays, and whoever waits for it hears that it came, only where an object of the worlds holds
// it; otherwise it would lie there for good, or pass for the new server's file of the same id.
TEST_F(DownloadSchedulerTest, AServerSwitchEmptiesTheQueueAndKeepsAFileTheOldServerStillSentOnlyForAnObjectHoldingIt) {
  struct Case {
    const char* name;
    std::function<void()> before;
    bool kept;
  };
  const std::vector<Case> cases{
      {"the switch takes the object away", [] {}, false},
      {"the switch keeps the object the user changed",
       [] { WorldLocalData::shared()->findOrCreateLocalObject("OBJ-M")->setTagValue("Comment", "The user's note"); },
       true},
  };
  SharedInstance<ServerCommunicationManager>::replace(ServerCommunicationManager::create(false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAfresh();
    const auto heard = requestTheMediaObjectsFiles();
    ASSERT_EQ(fake->calls.size(), DownloadsManager::maxRunningDownloads);
    ASSERT_FALSE(downloads->toDownloadQueue().isEmpty());
    const QString fileId = "PIC-M";
    ASSERT_TRUE(fake->ids().contains(fileId));
    const auto complete = std::exchange(fake->calls[static_cast<size_t>(fake->ids().indexOf(fileId))].complete, nullptr);

    c.before();
    // As the switch does: what clearing keeps stays, then the new server's link begins.
    ServerCommunicationManager::shared()->clearObjects();
    downloads->forgetServer();
    EXPECT_TRUE(downloads->toDownloadQueue().isEmpty());
    // The old server's answer is written before its completion runs.
    const QString path = *MediaEntryData::avatarImageFileURL(fileId);
    ASSERT_TRUE(DataFileWriter::write(path, "old server's file", "Test write failed: "));
    complete(DataRequestStatus::success);
    drainMainQueue();
    EXPECT_EQ(heard->arrived, c.kept ? QStringList{fileId} : QStringList{});
    EXPECT_EQ(QFile::exists(path), c.kept);
    QFile::remove(path);
  }
}

// Reopening the connection, a lost request goes ahead of its own band only: lost background work comes after the
// objects the visitor is shown, and still ahead of the other background work.
TEST_F(DownloadSchedulerTest, ALostRequestReopensTheConnectionAheadOfItsOwnBandOnly) {
  declareObjects({{"BACK-LOST", 150}, {"SHOWN-LOST", 2}});
  approved = true;
  downloads->tick();
  ASSERT_EQ(fake->ids(), QStringList({"SHOWN-LOST", "BACK-LOST"}));
  approved = false;
  for (auto& call : fake->calls) std::exchange(call.complete, nullptr)(DataRequestStatus::failed);
  drainMainQueue();
  fake->calls.clear();
  declareObjects({{"SHOWN-1", 0}, {"SHOWN-2", 1}, {"SHOWN-3", 3}, {"BACK", 140}});

  approved = true;
  downloads->tick();
  QStringList first = fake->ids();
  first.sort();
  EXPECT_EQ(first, QStringList({"SHOWN-1", "SHOWN-2", "SHOWN-3", "SHOWN-LOST"}));
  for (auto& call : fake->calls) std::exchange(call.complete, nullptr)(DataRequestStatus::success);
  drainMainQueue();
  EXPECT_EQ(fake->ids().mid(4), QStringList({"BACK-LOST", "BACK"}));
}

// An object shown anew: it and its files are asked at once where they wait, what belongs to other objects keeps its
// wait.
TEST_F(DownloadSchedulerTest, ShowingAnObjectAsksAtOnceForItAndItsFilesWhereTheyWait) {
  storeFixtureObject("media-object.json");
  declareObjects({{"OBJ-M", 0}, {"OTHER", 1}}, DownloadMode::objectAllData);
  approved = true;
  QStringList waiting;
  // Every request fails once while the link stays up; they then wait a second and more.
  for (int round = 0; round < 20; ++round) {
    downloads->tick();
    for (auto& call : fake->calls) {
      if (const auto complete = std::exchange(call.complete, nullptr)) {
        waiting.append(call.id);
        complete(DataRequestStatus::failed);
      }
    }
    drainMainQueue();
  }
  ASSERT_TRUE(waiting.contains("TXT-S") && waiting.contains("PIC-M") && waiting.contains("OTHER"));
  fake->calls.clear();

  downloads->askAgainForObject("OBJ-M");
  downloads->tick();
  drainMainQueue();
  for (const auto& call : fake->calls) {
    if (call.complete) call.complete(DataRequestStatus::success);
    drainMainQueue();
    downloads->tick();
  }
  const QStringList asked = fake->ids();
  EXPECT_TRUE(asked.contains("TXT-S"));
  EXPECT_TRUE(asked.contains("PIC-M"));
  EXPECT_FALSE(asked.contains("OTHER")) << "another object's wait stands";
}

}  // namespace

}  // namespace download_scheduler_test
