#include "core/FileSystemManager.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/RegisteredDelegate.h"
#include "server/DataRequestFixture.h"
#include "server/DownloadsManager.h"
#include "server/FakeSurroundings.h"
#include "server/PhysicalObjectsDelegate.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

namespace list_pruning_stand_in_test {

namespace {

using namespace std::chrono_literals;

// Where the visitor stands: 108 m south of "EDGE"'s point, 56 m south of "GONE"'s.
constexpr double latitude = 48.2;
constexpr double longitude = 11.6;

// The object as the stand-in serves it, held with its recording and text as an earlier list left it.
void holdWithFiles(const QJsonObject& served) {
  const auto object = ObjectServerData::create();
  object->decode(served["object"].toObject(), CodingContext::serverMessage());
  object->setServerRevision(served["revision"].toInt());
  WorldServerData::shared()->addObject(object);
  const QString data = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data) + '/';
  for (const QString& name : {"REC-" + object->objectId() + ".m4a", "TXT-" + object->objectId() + ".txt"}) {
    QFile file(data + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write("content");
  }
}

// A planned place around where the visitor stands, in force now.
void planPlace() {
  auto place = PlannedPlaceData::create();
  place->setDescription(QStringLiteral("Old town"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  place->setMinActivationTime(now.addDays(-1));
  place->setMaxActivationTime(now.addDays(1));
  place->setLocationArea(LocationArea{latitude, longitude, 100});
  SettingsManager::shared()->plannedPlaces().push_back(place);
}

// A list the scheduler runs: what sensing or the settings tell to bring it about, and its name in the log.
struct ListCase {
  const char* name;
  const char* list;
  std::function<void(FakeSurroundings&)> set;
};

void PrintTo(const ListCase& list, std::ostream* os) { *os << list.name; }

// The device holds two objects of the public group "GS", each with its recording and text:
// - "EDGE", which the stand-in holds too: its point lies 108 m north of where the visitor stands, outside the box
//   of a list of 100 m, while its area of 15 m overlaps the list's circle; its beacons are 40 to 42, of which the
//   server matches only the first.
// - "GONE", which the stand-in no longer holds: its point lies 56 m north, its beacon is 41.
class ListPruningStandInTest : public DataRequestFixture, public ::testing::WithParamInterface<ListCase> {
 protected:
  QString contentFolder() const override { return fixturePath(QStringLiteral("content-pruning")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    RegisteredDelegate<PhysicalObjectsDelegate>::set(surroundings);
    bool done = false;
    request->getGroupData("GS", [&done](DataRequestStatus, std::optional<QString>,
                                        std::shared_ptr<UserGroupServerData>) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }, 15s));
    hold(QStringLiteral("objects/EDGE.json"));
    hold(QStringLiteral("held/GONE.json"));
  }

  void TearDown() override {
    RegisteredDelegate<PhysicalObjectsDelegate>::set(sensing);
    DataRequestFixture::TearDown();
  }

  void hold(const QString& file) {
    QFile json(fixturePath(QStringLiteral("content-pruning/")) + file);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << file.toStdString();
    holdWithFiles(QJsonDocument::fromJson(json.readAll()).object());
  }

  bool holdsWithFiles(const QString& objectId) const {
    return WorldServerData::shared()->findObject(objectId) && QFile::exists(dataFile("REC-" + objectId + ".m4a")) &&
           QFile::exists(dataFile("TXT-" + objectId + ".txt"));
  }

  std::shared_ptr<FakeSurroundings> surroundings = std::make_shared<FakeSurroundings>();
  // The program's sensing, which the surroundings stand in for during the test.
  const std::shared_ptr<PhysicalObjectsDelegate> sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
};

// A list prunes the held objects it could have listed and did not ("GONE"); an object it could not have listed
// ("EDGE") stays with its files, however well it matches the list's own circle or beacons.
TEST_P(ListPruningStandInTest, PrunesOnlyWhatItAskedTheServerFor) {
  GetParam().set(*surroundings);
  DownloadsManager::shared()->updateObjectLists();
  ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Got 0 object(s): ") + GetParam().list); }, 15s));
  drainMainQueue();

  EXPECT_FALSE(WorldServerData::shared()->findObject("GONE"));
  EXPECT_FALSE(QFile::exists(dataFile("TXT-GONE.txt")));
  EXPECT_TRUE(holdsWithFiles("EDGE"));
  EXPECT_FALSE(log.contains("Removed object EDGE"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListPruningStandInTest,
    ::testing::Values(ListCase{"NearArea", "Near Area",
                               [](FakeSurroundings& surroundings) { surroundings.standAt(latitude, longitude); }},
                      ListCase{"PlannedPlace", "Planned Old town", [](FakeSurroundings&) { planPlace(); }},
                      ListCase{"BeaconLocated", "Beacon Located",
                               [](FakeSurroundings& surroundings) { surroundings.beaconIds = {41}; }}),
    [](const auto& test) { return std::string(test.param.name); });

// A museum whose rooms are more than a list may name: the stand-in lists the first 1,000 by id, so ROOM-1000 to
// ROOM-1004, which stand where the visitor stands, are cut from the list of the museum's rooms and named by the list
// of the places near. The device holds ROOM-1004 with its recording and text, and GONE, a room by the visitor that the
// stand-in no longer holds.
class FullListStandInTest : public DataRequestFixture {
 protected:
  static constexpr int rooms = 1005;

  QString contentFolder() const override { return _content.path(); }

  void SetUp() override {
    writeContent();
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    RegisteredDelegate<PhysicalObjectsDelegate>::set(surroundings);
    surroundings->standAt(latitude, longitude);
    bool done = false;
    request->getGroupData("GS", [&done](DataRequestStatus, std::optional<QString>,
                                        std::shared_ptr<UserGroupServerData>) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }, 15s));
    holdWithFiles(room(rooms - 1));
    holdWithFiles(room(rooms, "GONE"));
  }

  void TearDown() override {
    RegisteredDelegate<PhysicalObjectsDelegate>::set(sensing);
    DataRequestFixture::TearDown();
  }

  // A room of the museum as the stand-in serves it; the last rooms stand by the visitor, the others 5 km north.
  static QJsonObject room(int index, const QString& id = {}) {
    const QString objectId = id.isEmpty() ? QStringLiteral("ROOM-%1").arg(index, 4, 10, QLatin1Char('0')) : id;
    const bool near = index >= 1000;
    const QString coords = LocationArea{latitude + (near ? 0.0001 : 0.05), longitude, 5}.tagText();
    QJsonObject object{{"objectId", objectId}, {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                       {"tags", QJsonObject{{"Description", "Room"}, {"UserGroupId", "GS"},
                                            {"ParentObjectId", "MUSEUM"}, {"ObjectCoords", coords}}},
                       {"activators", QJsonObject()}, {"mediaEntries", QJsonObject()}};
    if (near) {
      object["mediaEntries"] = QJsonObject{
          {"M-" + objectId, QJsonObject{{"mediaId", "M-" + objectId}, {"fileId", "REC-" + objectId},
                                        {"textFileId", "TXT-" + objectId}, {"creationTime", QJsonValue()},
                                        {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}}}};
    }
    return {{"revision", 1}, {"object", object}};
  }

  void writeContent() {
    QDir folder(_content.path());
    for (const char* sub : {"objects", "groups", "data"}) ASSERT_TRUE(folder.mkpath(sub));
    const auto write = [&folder](const QString& name, const QJsonObject& json) {
      writeFile(folder.filePath(name), QJsonDocument(json).toJson(QJsonDocument::Compact));
    };
    write("content.json", {{"version", "1.0"}, {"tags", QJsonObject{{"LicenseVersion", "1.0"}}}});
    write("groups/GS.json", {{"description", "Old town"}, {"comment", ""}, {"publicAccess", true}, {"revision", 1},
                             {"tags", QJsonObject()}});
    write("objects/MUSEUM.json",
          {{"revision", 1},
           {"object", QJsonObject{{"objectId", "MUSEUM"}, {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                                  {"tags", QJsonObject{{"Description", "Museum"}, {"UserGroupId", "GS"}}},
                                  {"activators", QJsonObject()}, {"mediaEntries", QJsonObject()}}}});
    for (int index = 0; index < rooms; ++index) {
      const QJsonObject served = room(index);
      write("objects/" + served["object"]["objectId"].toString() + ".json", served);
    }
    writeFile(folder.filePath("data/REC-ROOM-1004.m4a"), "recording");
    writeFile(folder.filePath("data/TXT-ROOM-1004.txt"), "text");
  }

  QTemporaryDir _content;
  std::shared_ptr<FakeSurroundings> surroundings = std::make_shared<FakeSurroundings>();
  // The program's sensing, which the surroundings stand in for during the test.
  const std::shared_ptr<PhysicalObjectsDelegate> sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
};

// The list of the museum's rooms comes back full and keeps the room it cut, which the list of the places near names;
// the list of the places near comes back short and prunes the room the stand-in no longer holds.
TEST_F(FullListStandInTest, AFullListKeepsWhatItDoesNotNameAndAShortOnePrunes) {
  const auto held = WorldServerData::shared()->findObject("ROOM-1004");
  DownloadsManager::shared()->setPriorityObject("Active spot", "MUSEUM", DownloadsManager::DownloadMode::objectRecursive,
                                                nullptr, 1);
  ASSERT_TRUE(waitUntil(
      [&] {
        return log.contains("Got 1000 object(s): Subobjects of Actives") && log.contains("Got 5 object(s): Near Area");
      },
      15s));
  drainMainQueue();

  EXPECT_TRUE(WorldServerData::shared()->findObject("ROOM-1004") == held) << "removed and fetched again";
  EXPECT_TRUE(QFile::exists(dataFile("REC-ROOM-1004.m4a")));
  EXPECT_FALSE(log.contains("Removed object ROOM-1004"));
  EXPECT_FALSE(WorldServerData::shared()->findObject("GONE"));
  EXPECT_FALSE(QFile::exists(dataFile("TXT-GONE.txt")));
}

}  // namespace

}  // namespace list_pruning_stand_in_test
