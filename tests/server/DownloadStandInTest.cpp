#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AlertsOnScreen.h"
#include "server/DataRequestFixture.h"
#include "server/DataFileWriter.h"
#include "server/DownloadsManager.h"
#include "server/FileReports.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "server/ServerObjectJson.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace download_stand_in_test {

namespace {

using namespace std::chrono_literals;
using Type = DownloadsManager::EntryType;

// The stand-in's object as a server copy already on the device.
std::shared_ptr<ObjectServerData> storeServedObject(const QString& objectId) {
  QFile file(fixturePath(QStringLiteral("content-downloads/objects/")) + objectId + QStringLiteral(".json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << objectId.toStdString();
  const QJsonObject served = QJsonDocument::fromJson(file.readAll()).object();
  const auto object = ObjectServerData::create();
  object->decode(served["object"].toObject(), CodingContext::serverMessage());
  object->setServerRevision(served["revision"].toInt());
  WorldServerData::shared()->addObject(object);
  return object;
}

// The stand-in holds "DL-1" at revision 3, without group, with a spoken entry (recording "REC-D1", text
// "TXT-D1") and its main picture "PIC-D1"; the device holds an older copy at revision 1 that the visitor
// has a local copy of.
class DownloadStandInTest : public DataRequestFixture {
 protected:
  QString contentFolder() const override { return fixturePath(QStringLiteral("content-downloads")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    SettingsManager::shared()->setCurrentLanguageId("en");
    oldServerCopy = ObjectServerData::create();
    oldServerCopy->decode(serverObjectJson("DL-1", {{"Description", "Old organ"}}), CodingContext::serverMessage());
    oldServerCopy->setServerRevision(1);
    WorldServerData::shared()->addObject(oldServerCopy);
    local = ObjectLocalData::createLocalCopy(oldServerCopy);
    WorldLocalData::shared()->addObject(local);
  }

  bool holdsEveryFile() const {
    return QFile::exists(dataFile("REC-D1.m4a")) && QFile::exists(dataFile("TXT-D1.txt")) &&
           QFile::exists(dataFile("PIC-D1.avatarImage.jpg"));
  }

  int countLines(const QString& line) const { return static_cast<int>(log.lines().count(line)); }

  std::shared_ptr<ObjectServerData> currentServerCopy() const {
    return std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject("DL-1"));
  }

  std::shared_ptr<ObjectServerData> oldServerCopy;
  std::shared_ptr<ObjectLocalData> local;
};

TEST_F(DownloadStandInTest, ANewerObjectArrivesWithItsFilesAndTheLocalCopyFollowsIt) {
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("KEY", "DL-1", DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
  ASSERT_TRUE(waitUntil([&] { return holdsEveryFile(); }, 15s));
  const auto current = currentServerCopy();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->serverRevision(), 3);
  EXPECT_EQ(local->master(), current);
  EXPECT_EQ(contentOf(dataFile("TXT-D1.txt")), contentOf(fixturePath(QStringLiteral("content-downloads/data/TXT-D1.txt"))));
}

TEST_F(DownloadStandInTest, NothingIsAskedWhileTheLinkIsDownAndEverythingComesAfterTheReconnect) {
  const auto downloads = DownloadsManager::shared();
  // A dropped connection: the client reconnects on its own after a pause.
  server->send({{"disconnectAll", true}});
  ASSERT_TRUE(waitUntil([] { return !ServerCommunicationManager::shared()->connectionApproved(); }, 15s));
  downloads->setPriorityObject("KEY", "DL-1", DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
  downloads->tick();
  // The held copy's group is still unknown: it waits in the queue.
  EXPECT_TRUE(downloads->toDownloadQueue().contains({Type::userGroup, ""}));
  EXPECT_TRUE(downloads->processingKeys().empty());

  ASSERT_TRUE(waitUntil([&] { return holdsEveryFile(); }, 15s));
  EXPECT_EQ(currentServerCopy()->serverRevision(), 3);
}

// "DL-2" is trained from "ACT-D2", created by the curator; the visitor, signed in as the curator, holds a
// local copy whose avatar was asked for before the trained picture was on the device.
TEST_F(DownloadStandInTest, ATrainedPictureArrivingLetsTheLocalCopyBuildItsAvatarFromIt) {
  SettingsManager::shared()->userData()->setUserId(QStringLiteral("U-CURATOR"));
  const auto trained = ObjectLocalData::createLocalCopy(storeServedObject("DL-2"));
  WorldLocalData::shared()->addObject(trained);
  ASSERT_FALSE(trained->avatarImage()) << "no trained picture on the device yet";

  DownloadsManager::shared()->setPriorityObject("KEY", "DL-2", DownloadsManager::DownloadMode::objectAllData, nullptr,
                                                0);
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(dataFile("ACT-D2.sight.jpg")); }, 15s));
  EXPECT_TRUE(waitUntil([&] { return trained->avatarImage().has_value(); }, 15s));
}

// "DL-2"'s trained picture as the stand-in answers it from now on, and the visitor, signed in as its creator, holding a
// local copy of it that waits for the picture to build its avatar.
class TrainedPictureAnswerTest : public DownloadStandInTest {
 protected:
  std::shared_ptr<ObjectLocalData> askForTheTrainedPictureAnswered(const QByteArray& content) {
    force("getSightImage",
          {QJsonObject{{"response", "Ok"}, {"data", QString::fromLatin1(content.toBase64())}}});
    SettingsManager::shared()->userData()->setUserId(QStringLiteral("U-CURATOR"));
    const auto trained = ObjectLocalData::createLocalCopy(storeServedObject("DL-2"));
    WorldLocalData::shared()->addObject(trained);
    DownloadsManager::shared()->setPriorityObject("KEY", "DL-2", DownloadsManager::DownloadMode::objectAllData,
                                                  nullptr, 0);
    return trained;
  }

  const QByteArray photo = contentOf(fixturePath(QStringLiteral("content-downloads/data/ACT-D2.sight.jpg")));
};

// A phone's photo often carries more after its end marker: a motion photo's video, padding, a vendor's trailer.
TEST_F(TrainedPictureAnswerTest, APhonesPhotoIsKeptWithWhatFollowsItsEndMarker) {
  QByteArray video = QByteArray("\0\0\0\x18" "ftypmp42", 12);
  for (int i = 0; i < 2048; ++i) video.append(char(i * 13));
  const auto trained = askForTheTrainedPictureAnswered(photo + video);
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(dataFile("ACT-D2.sight.jpg")); }, 15s));
  EXPECT_EQ(contentOf(dataFile("ACT-D2.sight.jpg")), photo + video);
  EXPECT_TRUE(waitUntil([&] { return trained->avatarImage().has_value(); }, 15s));
}

// Each answer carries the whole file: one that the server holds cut short is asked for three times, then given up.
TEST_F(TrainedPictureAnswerTest, AnAnswerThatStaysCutShortIsGivenUpForTheRun) {
  askForTheTrainedPictureAnswered(photo.left(photo.size() * 2 / 3));
  const auto downloads = DownloadsManager::shared();
  ASSERT_TRUE(waitUntil([&] { return downloads->hasFailedForGood(Type::sightFile, "ACT-D2"); }, 15s));
  EXPECT_EQ(payloadsOf("getSightImage").size(), 3);
  EXPECT_TRUE(log.contains("Download of ACT-D2 given up: its answer was not whole 3 times in a row"));
  EXPECT_FALSE(QFile::exists(dataFile("ACT-D2.sight.jpg")));
}

// "DL-1" and its files for a home on a disk of its own, which the test fills to the last byte.
class FullDiskDownloadTest : public DownloadStandInTest {
 protected:
  void SetUp() override {
    if (!disk.isMounted()) GTEST_SKIP() << "no disk of its own can be made here: " << disk.errorOutput().toStdString();
    qputenv("GUIDE_HOME", disk.path().toUtf8());
    SharedInstance<FileSystemManager>::reset();
    ASSERT_NO_FATAL_FAILURE(DownloadStandInTest::SetUp());
  }

  SmallDisk disk{1 << 20};
};

// A file that finds the disk full is no damaged answer: the files are tried again now and then and come once there is
// room; the user is told that the disk is full, once however many files find it so.
TEST_F(FullDiskDownloadTest, FilesThatFindTheDiskFullComeOnceThereIsRoomAndTheUserIsToldOnce) {
  AlertsOnScreen alerts;
  ASSERT_GT(disk.fill("filler"), 0);
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("KEY", "DL-1", DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
  // The picture, the recording and the text; then one of them tried again.
  const auto asks = [this] { return payloadsOf("getMediaData").size() + payloadsOf("getTextData").size(); };
  ASSERT_TRUE(waitUntil([&] { return asks() >= 4; }, 15s)) << log.lines().join('\n').toStdString();
  for (const auto& [type, fileId] : {std::pair{Type::avatarFile, "PIC-D1"}, std::pair{Type::soundtrackFile, "REC-D1"},
                                     std::pair{Type::textFile, "TXT-D1"}})
    EXPECT_FALSE(downloads->hasFailedForGood(type, fileId)) << fileId;
  EXPECT_FALSE(holdsEveryFile());
  QDialog* told = alerts.dialog();
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(AlertsOnScreen::texts(told), (QStringList{localizedString("diskFullTitle", "Localizable"),
                                                      localizedString("diskFullMessage", "Localizable")}));
  AlertsOnScreen::click(told, localizedString("ok", "Localizable"));
  ASSERT_TRUE(waitUntil([] { return !AlertQueue::sequenced().currentId(); }));

  // The disk is still full, and the files keep failing: nothing more is said.
  const auto asked = asks();
  ASSERT_TRUE(waitUntil([&] { return asks() > asked; }, 15s));
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::sequenced().isPending(ServerCommunicationManager::diskFullAlertId));

  ASSERT_TRUE(QFile::remove(QDir(disk.path()).filePath("filler")));
  EXPECT_TRUE(waitUntil([&] { return holdsEveryFile(); }, 30s)) << log.lines().join('\n').toStdString();
}

// Five objects declared with distinct priorities while the stand-in keeps its answers back: the four with the
// smallest values are asked, in that order, and the fifth waits until a request has ended.
TEST_F(DownloadStandInTest, FourRequestsRunAtATimeSmallestValueFirst) {
  dropAcks({"objectData"});
  const auto downloads = DownloadsManager::shared();
  const std::vector<std::pair<QString, double>> declared{
      {"DL-2", 50}, {"DL-GRAND", 30}, {"DL-ROOT", 10}, {"DL-GRAND-EN", 40}, {"DL-CHILD", 20}};
  for (const auto& [objectId, priority] : declared)
    downloads->setPriorityObject("KEY-" + objectId, objectId, DownloadsManager::DownloadMode::objectNormal, nullptr,
                                 priority);
  ASSERT_TRUE(waitUntil([&] { return payloadsOf("objectData").size() == 4; }, 15s));
  QStringList asked;
  for (const auto& payload : payloadsOf("objectData")) asked.append(payload["objectId"].toString());
  EXPECT_EQ(asked, QStringList({"DL-ROOT", "DL-CHILD", "DL-GRAND", "DL-GRAND-EN"}));
  EXPECT_EQ(downloads->processingKeys().size(), 4u);
  EXPECT_TRUE(downloads->toDownloadQueue().contains({Type::object, "DL-2"}));

  // The answers held back are lost with the dropped connection; after the reconnect every object comes, the
  // four lost ones once the wait that follows a failure has passed.
  dropAcks({});
  server->send({{"disconnectAll", true}});
  EXPECT_TRUE(waitUntil(
      [&] {
        return std::all_of(declared.begin(), declared.end(), [](const auto& object) {
          return WorldServerData::shared()->findObject(object.first) != nullptr;
        });
      },
      15s));
}

// "DL-ROOT" has the sub-object "DL-CHILD", which has "DL-GRAND"; the grandchild is on the device already. The
// list of sub-objects names only the direct children, so neither the focused object itself nor the grandchild
// may leave the world when it does not name them.
TEST_F(DownloadStandInTest, TheListOfSubObjectsPrunesNeitherTheFocusedObjectNorDeeperDescendants) {
  storeServedObject("DL-GRAND");
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("HPM_Focused", "DL-ROOT", DownloadsManager::DownloadMode::objectRecursive, nullptr, 0);
  ASSERT_TRUE(waitUntil([] { return WorldServerData::shared()->findObject("DL-CHILD") != nullptr; }, 15s));
  const QString listed = QStringLiteral("Got 1 object(s): Subobjects of Actives");
  const int listsBefore = countLines(listed);
  downloads->updateObjectLists();
  ASSERT_TRUE(waitUntil([&] { return countLines(listed) > listsBefore; }, 15s));
  drainMainQueue();
  downloads->tick();

  for (const char* objectId : {"DL-ROOT", "DL-CHILD", "DL-GRAND"}) {
    SCOPED_TRACE(objectId);
    EXPECT_TRUE(WorldServerData::shared()->findObject(objectId));
    EXPECT_EQ(countLines(QStringLiteral("Removed object ") + objectId), 0);
  }
  EXPECT_EQ(countLines("Request data of object: DL-ROOT"), 1) << "the focused object is not fetched again";
}

// "DL-CHILD" has the sub-objects "DL-GRAND", which has no spoken entry, and "DL-GRAND-EN", which speaks only
// English and is on the device already. A visitor who reads only French is not sent the English one, and it
// must not leave the world for that.
TEST_F(DownloadStandInTest, AListDoesNotPruneAnObjectInLanguagesTheVisitorDoesNotRead) {
  SettingsManager::shared()->setLanguages({{"fr", "fr"}});
  SettingsManager::shared()->setCurrentLanguageId("fr");
  storeServedObject("DL-GRAND-EN");
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("HPM_Focused", "DL-CHILD", DownloadsManager::DownloadMode::objectRecursive, nullptr,
                               0);
  // The next list rates the held object with its group known.
  ASSERT_TRUE(waitUntil([] { return WorldServerData::shared()->findObject("DL-GRAND") != nullptr; }, 15s));
  const QString listed = QStringLiteral("Got 1 object(s): Subobjects of Actives");
  const int listsBefore = countLines(listed);
  downloads->updateObjectLists();
  ASSERT_TRUE(waitUntil([&] { return countLines(listed) > listsBefore; }, 15s));

  EXPECT_TRUE(WorldServerData::shared()->findObject("DL-GRAND-EN"));
  EXPECT_EQ(countLines("Removed object DL-GRAND-EN"), 0);
}

struct ConnectionEnding {
  const char* name;
  bool oversized;
};

void PrintTo(const ConnectionEnding& ending, std::ostream* os) { *os << ending.name; }

// The main picture of "DL-1" ends the connection whenever it is asked for: its answer is over the link's message
// limit, or the stand-in drops the connection rather than answer. It is asked for first, so that the answers
// of the entry's other files, behind it, are lost with the connection.
class AFileThatEndsTheConnectionTest : public DownloadStandInTest,
                                       public ::testing::WithParamInterface<ConnectionEnding> {
 protected:
  QString contentFolder() const override { return content.path(); }

  void SetUp() override {
    const QString fixture = fixturePath(QStringLiteral("content-downloads"));
    QDirIterator files(fixture, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString source = files.next();
      const QString target = content.path() + source.mid(fixture.size());
      ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()) && QFile::copy(source, target));
    }
    if (GetParam().oversized) {
      const QString picture = content.filePath(QStringLiteral("data/PIC-D1.avatarImage.jpg"));
      ASSERT_TRUE(QFile::remove(picture));
      writeFile(picture, QByteArray(100 * 1024, 'p'));
      // The link's message limit follows the largest recording; the picture's answer is well beyond it.
      DataFileWriter::maxRecordingSize = 16 * 1024;
    }
    ASSERT_NO_FATAL_FAILURE(DownloadStandInTest::SetUp());
    if (!GetParam().oversized) server->send({{"dropConnectionForFiles", QJsonArray{"PIC-D1"}}});
  }
  void TearDown() override {
    DownloadStandInTest::TearDown();
    DataFileWriter::maxRecordingSize = recordingLimit;
  }

  QTemporaryDir content;
  const qint64 recordingLimit = DataFileWriter::maxRecordingSize;
};

// The file waits ten times as long after each end in a row, so after three asks it waits over a minute and a half:
// the others arrive meanwhile, it is not given up, and the link stays up.
TEST_P(AFileThatEndsTheConnectionTest, CostsOnlyItsOwnDownload) {
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("KEY", "DL-1", DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(dataFile("TXT-D1.txt")) && QFile::exists(dataFile("REC-D1.m4a")); },
                        30s));
  const QString asked = QStringLiteral("Request media data avatar for file: PIC-D1");
  const auto connections = [this] { return server->errorOutput().count(QRegularExpression("Client \\S+ connected")); };
  ASSERT_TRUE(waitUntil([&] { return countLines(asked) == 3; }, 60s));
  const auto linkIsBack = [&] { return connections() == 4 && ServerCommunicationManager::shared()->connectionApproved(); };
  EXPECT_TRUE(waitUntil(linkIsBack, 15s)) << "the link is back after the third end";
  EXPECT_FALSE(waitUntil([&] { return countLines(asked) > 3; }, 5s));
  EXPECT_FALSE(QFile::exists(dataFile("PIC-D1.avatarImage.jpg")));
  EXPECT_FALSE(downloads->hasFailedForGood(Type::avatarFile, "PIC-D1"));
  EXPECT_TRUE(downloads->isDownloadPending(Type::avatarFile, "PIC-D1", false));
  EXPECT_EQ(connections(), 4);
}

INSTANTIATE_TEST_SUITE_P(Endings, AFileThatEndsTheConnectionTest,
                         ::testing::Values(ConnectionEnding{"AnswerOverTheLimit", true},
                                           ConnectionEnding{"ConnectionDroppedInstead", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// A server object other than "DL-1" whose spoken entry "M9" reads "DL-1"'s text "TXT-D1".
std::shared_ptr<ObjectServerData> storeObjectReadingTheText(const QString& objectId) {
  QJsonObject json = serverObjectJson(objectId, {{"Description", "Bell"}});
  const QJsonObject tags{{"MediaType", "speak"}, {"Language", "en"}};
  json["mediaEntries"] = QJsonObject{{"M9", QJsonObject{{"mediaId", "M9"},
                                                        {"fileId", "REC-" + objectId},
                                                        {"textFileId", "TXT-D1"},
                                                        {"creationTime", QJsonValue()},
                                                        {"tags", tags}}}};
  const auto object = ObjectServerData::create();
  object->decode(json, CodingContext::serverMessage());
  WorldServerData::shared()->addObject(object);
  return object;
}

// Such an object with a change of the user's, which a server switch keeps.
void keepObjectReadingTheText(const QString& objectId) {
  const auto kept = ObjectLocalData::createLocalCopy(storeObjectReadingTheText(objectId));
  kept->setTagValue("Comment", "The user's note");
  WorldLocalData::shared()->addObject(kept);
}

struct LateText {
  const char* name;
  std::function<void()> beforeSwitch;
  std::function<void()> afterSwitch;
  // The text written once the switch is done, before the old server's answer is stored; empty for none.
  QByteArray onDisk;
  bool kept;
  // The objects and media entries the arrival is told for, as "object id/media id", in order.
  QStringList announcedFor;
};

void PrintTo(const LateText& late, std::ostream* os) { *os << late.name; }

// "DL-1"'s text "TXT-D1" is on its way from the stand-in when the user switches servers, and "DL-1" leaves the worlds.
// The scheduler asks only while the test approves the link, and answers are handled on the main thread only: the test
// sets the worlds and the disk between the request and its answer without a race.
class ALateTextAnswerTest : public DataRequestFixture, public ::testing::WithParamInterface<LateText> {
 protected:
  QString contentFolder() const override { return fixturePath(QStringLiteral("content-downloads")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    SettingsManager::shared()->setCurrentLanguageId("en");
    downloads = DownloadsManager::create(request, [this] { return approved; });
    SharedInstance<DownloadsManager>::replace(downloads);
    downloads->delegates().setDelegate("Test", heard);
  }

  // The stand-in answers in order and files are stored one at a time: once a file asked for later is stored, the
  // answers asked for before it have been settled.
  void settleTheAnswersOnTheirWay() {
    MessageOutcome later;
    request->getSightImage("DL-2", "ACT-D2", later.handler());
    ASSERT_TRUE(later.wait());
    ASSERT_EQ(later.status(), DataRequestStatus::success);
  }

  std::shared_ptr<DownloadsManager> downloads;
  std::shared_ptr<FileReports> heard = std::make_shared<FileReports>();
  bool approved = false;
};

// A text shared by id may belong to another object, the new server's copy among them, or may have been there before the
// answer: only one that the answer wrote itself and that nothing reads is its own to remove.
TEST_P(ALateTextAnswerTest, RemovesOnlyATextItWroteThatNoObjectHolds) {
  const auto& c = GetParam();
  storeServedObject("DL-1");
  // Its files are asked for once its group is known; it has none.
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(""));
  c.beforeSwitch();
  downloads->setPriorityObject("KEY", "DL-1", DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
  drainMainQueue();
  approved = true;
  downloads->tick();
  ASSERT_TRUE(downloads->processingKeys().contains({Type::textFile, "TXT-D1"}));

  // As the switch does; the new server's link is not approved yet.
  approved = false;
  ServerCommunicationManager::shared()->clearObjects();
  downloads->forgetServer();
  ASSERT_FALSE(WorldServerData::shared()->findObject("DL-1"));
  c.afterSwitch();
  if (!c.onDisk.isEmpty()) writeFile(dataFile("TXT-D1.txt"), c.onDisk);
  settleTheAnswersOnTheirWay();

  const QByteArray served = contentOf(fixturePath(QStringLiteral("content-downloads/data/TXT-D1.txt")));
  const QByteArray written = c.onDisk.isEmpty() ? served : c.onDisk;
  EXPECT_EQ(QFile::exists(dataFile("TXT-D1.txt")), c.kept);
  EXPECT_EQ(contentOf(dataFile("TXT-D1.txt")), c.kept ? written : QByteArray());
  QStringList announcedFor = heard->arrivedFor["TXT-D1"];
  announcedFor.sort();
  EXPECT_EQ(announcedFor, c.announcedFor);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, ALateTextAnswerTest,
    ::testing::Values(
        LateText{"TheNewServersCopyIsThereAlready", [] {}, [] { storeObjectReadingTheText("NEW-1"); },
                 "The new server's text", true, {}},
        LateText{"AnotherObjectTheSwitchKeepsReadsIt", [] { keepObjectReadingTheText("OWN-1"); }, [] {}, {}, true,
                 {"OWN-1/M9"}},
        LateText{"TwoObjectsTheSwitchKeepsReadIt",
                 [] {
                   keepObjectReadingTheText("OWN-1");
                   keepObjectReadingTheText("OWN-2");
                 },
                 [] {}, {}, true, {"OWN-1/M9", "OWN-2/M9"}},
        LateText{"NoObjectReadsIt", [] {}, [] {}, {}, false, {}},
        LateText{"NoObjectReadsTheTextThatWasThereAlready", [] {}, [] {}, "A file of its own", true, {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace download_stand_in_test
