#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/RegisteredDelegate.h"
#include "server/DataRequestFixture.h"
#include "server/DownloadsManager.h"
#include "server/PhysicalObjectsDelegate.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <functional>

namespace list_pruning_stand_in_test {

namespace {

using namespace std::chrono_literals;

// Where the visitor stands: 108 m south of "EDGE"'s point, 56 m south of "GONE"'s.
constexpr double latitude = 48.2;
constexpr double longitude = 11.6;

// The surroundings as sensing would report them.
class Surroundings : public PhysicalObjectsDelegate {
 public:
  QSet<QString> passiveEnteredSpotIds() const override { return {}; }
  std::shared_ptr<ApproxLocation> lastCameraLocation() const override { return location; }
  QSet<int> activeBeaconIds() const override { return beaconIds; }
  std::optional<QString> objectIdForPublicId(const QString&) const override { return std::nullopt; }
  void mapPublicId(const QString&, const QString&) override {}
  void refreshActivators() override {}
  void sightPictureArrived(const QString&) override {}

  std::shared_ptr<ApproxLocation> location;
  QSet<int> beaconIds;
};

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
  std::function<void(Surroundings&)> set;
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
    DataRequestFixture::SetUp();
    RegisteredDelegate<PhysicalObjectsDelegate>::set(surroundings);
    bool done = false;
    request->getGroupData("GS", [&done](DataRequestStatus, std::optional<QString>,
                                        std::shared_ptr<UserGroupServerData>) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }, 15s));
    hold(QStringLiteral("objects/EDGE.json"));
    hold(QStringLiteral("held/GONE.json"));
  }

  void TearDown() override {
    RegisteredDelegate<PhysicalObjectsDelegate>::set(nullptr);
    DataRequestFixture::TearDown();
  }

  void hold(const QString& file) {
    QFile json(fixturePath(QStringLiteral("content-pruning/")) + file);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << file.toStdString();
    const QJsonObject served = QJsonDocument::fromJson(json.readAll()).object();
    const auto object = ObjectServerData::create();
    object->decode(served["object"].toObject(), CodingContext::serverMessage());
    object->setServerRevision(served["revision"].toInt());
    WorldServerData::shared()->addObject(object);
    writeFile(dataFile("REC-" + object->objectId() + ".m4a"), "recording");
    writeFile(dataFile("TXT-" + object->objectId() + ".txt"), "text");
  }

  bool holdsWithFiles(const QString& objectId) const {
    return WorldServerData::shared()->findObject(objectId) && QFile::exists(dataFile("REC-" + objectId + ".m4a")) &&
           QFile::exists(dataFile("TXT-" + objectId + ".txt"));
  }

  std::shared_ptr<Surroundings> surroundings = std::make_shared<Surroundings>();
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
                               [](Surroundings& surroundings) {
                                 surroundings.location = ApproxLocation::create();
                                 surroundings.location->latitude = latitude;
                                 surroundings.location->longitude = longitude;
                               }},
                      ListCase{"PlannedPlace", "Planned Old town", [](Surroundings&) { planPlace(); }},
                      ListCase{"BeaconLocated", "Beacon Located",
                               [](Surroundings& surroundings) { surroundings.beaconIds = {41}; }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace list_pruning_stand_in_test
