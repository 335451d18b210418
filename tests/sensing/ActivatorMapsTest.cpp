#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/resource.h>

#include <csignal>

namespace activator_maps_test {

namespace {

using Proximity = BeaconInfo::Proximity;

QJsonObject locationActivatorTags(double radius) {
  return {{"ActivatorType", "location"}, {"ObjectCoords", PhysicalObjectsFixture::areaTag(radius)}};
}

QJsonObject beaconActivatorTags(const QString& beaconsCount) {
  QJsonObject tags{{"ActivatorType", "location"}, {"BeaconId", "100"}};
  if (!beaconsCount.isEmpty()) tags["BeaconsCount"] = beaconsCount;
  return tags;
}

// Files of this process cannot grow past the limit while it is set, as on a disk that is nearly full: a write past it
// fails instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : _ignoredSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &_before);
    rlimit limit = _before;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_before);
    std::signal(SIGXFSZ, _ignoredSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*_ignoredSignal)(int);
  rlimit _before{};
};

class ActivatorMapsTest : public PhysicalObjectsFixture {
 protected:
  void SetUp() override {
    PhysicalObjectsFixture::SetUp();
    manager->setNearObjectsDelegate(nearDelegate);
  }

  // The near distance of the activator after a rebuild; none when it is not near.
  std::optional<int> nearDistanceOf(const QString& objectId, const QString& activatorId) {
    manager->refreshActivators();
    const auto info = manager->nearObjects().find(objectId);
    if (info == manager->nearObjects().end()) return std::nullopt;
    const auto distance = info->second->activatorIds.find(activatorId);
    if (distance == info->second->activatorIds.end()) return std::nullopt;
    return distance->second;
  }

  // A server object at the origin with one picture, whose file is on the device.
  static void addPictureObject(const QString& objectId, const QString& activatorId, std::uint64_t seed) {
    ASSERT_TRUE(TestPictures::picture(seed).save(*ActivatorData::sightImageURL(activatorId), "JPG", 50));
    addServerObject(objectId, {{"ObjectCoords", areaTag(10)}},
                    {{activatorId, {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  }

  // A server object with one picture, both that far north of the origin; the picture's file is not on the device.
  static void addPictureObjectNorth(const QString& objectId, const QString& activatorId, double metres) {
    const auto pose = CameraViewInfo::create();
    auto location = ApproxLocation::create();
    location->latitude = latitudeNorth(metres);
    location->longitude = originLongitude;
    location->horizontalAccuracy = 5;
    pose->location = location;
    QJsonObject acquisition;
    ActivatorData::AcquisitionData::create(*pose->acquisitionInfo(), TestPictures::pictureCenter,
                                           TestPictures::focusRadius)
        ->encode(acquisition);
    const QString area = LocationArea{location->latitude, originLongitude, 10}.tagText();
    addServerObject(objectId, {{"ObjectCoords", area}}, {{activatorId, {{"ActivatorType", "sight"}}, acquisition}});
  }

  static QByteArray jpegOf(const QImage& picture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 50);
    return jpeg;
  }

  // The picture's file comes as a download stores it.
  void pictureArrives(const QString& activatorId, const QByteArray& jpeg) {
    QFile file(*ActivatorData::sightImageURL(activatorId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(jpeg), jpeg.size());
    file.close();
    manager->sightPictureArrived(activatorId);
  }

  static bool hasPriority(const QString& key) {
    return DownloadsManager::shared()->priorityObjectsMap().count(key) > 0;
  }

  std::shared_ptr<RecordingNearObjectsDelegate> nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
};

TEST_F(ActivatorMapsTest, ALocationIsEnteredStrictlyAndLeftLoosely) {
  struct Step {
    double metres;
    double accuracy;
    bool near;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Radius 25 m.
  const std::vector<Case> cases{
      {"30 m does not enter", {{30, 10, false}}},
      {"entered at 20 m, stays at 30 m", {{20, 10, true}, {30, 10, true}}},
      {"entered at 20 m, leaves at 40 m", {{20, 10, true}, {40, 10, false}}},
      {"accuracy 60 never enters", {{0, 60, false}, {10, 60, false}}},
      {"accuracy 60 stays while D - 60 <= 25", {{20, 10, true}, {80, 60, true}, {90, 60, false}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addServerObject("O1", {}, {{"L1", locationActivatorTags(25)}});
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.metres);
      moveDevice(step.metres, step.accuracy);
      EXPECT_EQ(nearDistanceOf("O1", "L1").has_value(), step.near);
    }
    moveDevice(1000, 10);
    manager->refreshActivators();
  }
}

TEST_F(ActivatorMapsTest, TheNearDistanceIsTheWholeMetres) {
  addServerObject("O1", {}, {{"L1", locationActivatorTags(25)}});
  moveDevice(12.5, 5);
  EXPECT_EQ(nearDistanceOf("O1", "L1"), 12);
  EXPECT_EQ(manager->nearObjects().at("O1")->minDistance, 12);
}

TEST_F(ActivatorMapsTest, WithoutALocationNoAreaIsNear) {
  addServerObject("O1", {}, {{"L1", locationActivatorTags(25)}});
  EXPECT_FALSE(nearDistanceOf("O1", "L1"));
}

TEST_F(ActivatorMapsTest, ABeaconActivatorAcceptsItsRangeOfNumbers) {
  struct Case {
    QString count;
    int beacon;
    bool near;
  };
  const std::vector<Case> cases{{"3", 100, true}, {"3", 102, true},  {"3", 103, false}, {"3", 99, false},
                                {"0", 100, true}, {"0", 101, false}, {"1", 101, false}, {"x", 101, false},
                                {"", 101, false}, {"25", 109, true}, {"25", 110, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("count %1, beacon %2").arg(c.count).arg(c.beacon).toStdString());
    addServerObject("O1", {}, {{"B1", beaconActivatorTags(c.count)}});
    rangeBeacons({{c.beacon, -50}}, Proximity::near);
    const auto distance = nearDistanceOf("O1", "B1");
    EXPECT_EQ(distance.has_value(), c.near);
    if (distance) {
      EXPECT_EQ(*distance, 2);  // the proximity class "near"
    }
  }
}

TEST_F(ActivatorMapsTest, ABeaconIsEnteredAtItsThresholdAndLeftBelowTheTolerance) {
  struct Step {
    int rssi;
    bool near;
  };
  const std::vector<std::pair<const char*, std::vector<Step>>> cases{
      {"-61 does not enter", {{-61, false}}},
      {"-60 enters, -70 stays, -71 leaves", {{-60, true}, {-70, true}, {-71, false}}},
      {"after leaving, -65 does not enter again", {{-55, true}, {-75, false}, {-65, false}}}};
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    addServerObject("O1", {}, {{"B1", beaconActivatorTags("")}});
    for (const auto& step : steps) {
      SCOPED_TRACE(step.rssi);
      rangeBeacons({{100, step.rssi}});
      EXPECT_EQ(nearDistanceOf("O1", "B1").has_value(), step.near);
    }
    rangeBeacons({});
    manager->refreshActivators();
  }
}

TEST_F(ActivatorMapsTest, ALocationActivatorWithOnlyASpotTagIsNeverNear) {
  manager->enterActiveSpot("SPOT");
  addServerObject("O1", {}, {{"S1", {{"ActivatorType", "location"}, {"ActivationObjectId", "SPOT"}}}});
  EXPECT_FALSE(nearDistanceOf("O1", "S1"));
}

TEST_F(ActivatorMapsTest, OnlyBackgroundObjectsBecomePassiveSpots) {
  addServerObject("BG", {{"ActivationRole", "background"}}, {{"L1", locationActivatorTags(25)}});
  addServerObject("EX", {{"ActivationRole", "exclusive"}}, {{"L1", locationActivatorTags(25)}});
  moveDevice(5, 5);
  manager->refreshActivators();

  EXPECT_EQ(manager->nearObjects().size(), 2u);
  EXPECT_EQ(manager->passiveEnteredSpotIds(), QSet<QString>{"BG"});
  const auto priority = DownloadsManager::shared()->priorityObjectsMap().at("PassiveSpotsBG");
  EXPECT_EQ(priority->id, "BG");
  EXPECT_EQ(priority->priority, 205);
  EXPECT_EQ(priority->mode, DownloadsManager::DownloadMode::objectNormal);
  EXPECT_FALSE(hasPriority("PassiveSpotsEX"));
  EXPECT_TRUE(WorldLocalData::shared()->findObject("BG"));

  moveDevice(500, 5);
  manager->refreshActivators();
  EXPECT_TRUE(manager->passiveEnteredSpotIds().isEmpty());
  EXPECT_FALSE(hasPriority("PassiveSpotsBG"));
  EXPECT_TRUE(manager->nearObjects().empty());
}

TEST_F(ActivatorMapsTest, AnActiveSpotLastsThreeHundredSecondsAfterItsLastUse) {
  for (const auto& [seconds, stays] : std::vector<std::pair<int, bool>>{{300, true}, {301, false}}) {
    SCOPED_TRACE(seconds);
    addServerObject("SPOT", {}, {});
    manager->enterActiveSpot("SPOT");
    const auto priority = DownloadsManager::shared()->priorityObjectsMap().at("ActiveSpotsSPOT");
    EXPECT_EQ(priority->priority, 210);
    EXPECT_EQ(priority->mode, DownloadsManager::DownloadMode::objectRecursive);
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject("SPOT"));
    ASSERT_TRUE(local);
    local->setLastAccessTime(clockTime.addSecs(-seconds));

    manager->refreshActivators();
    EXPECT_EQ(manager->activeEnteredSpotIds().contains("SPOT"), stays);
    EXPECT_EQ(hasPriority("ActiveSpotsSPOT"), stays);
  }
}

TEST_F(ActivatorMapsTest, AnActiveSpotNeverUsedStays) {
  manager->enterActiveSpot("SPOT");
  drainMainQueue();
  EXPECT_TRUE(manager->activeEnteredSpotIds().contains("SPOT"));
  EXPECT_GE(manager->refreshCount, 1);
}

TEST_F(ActivatorMapsTest, AnExclusiveSpotIgnoresTheCodesOfOtherSpots) {
  MainPreviewManager::SelectedObjectInfo spot;
  spot.objectId = "SPOT-X";
  MainPreviewManager::shared()->setExclusiveSpotInfo(spot);
  addServerObject("O1", {},
                  {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "in-spot"}, {"ActivationObjectId", "SPOT-X"}}},
                   {"C2", {{"ActivatorType", "code"}, {"ForeignCode", "other-spot"}, {"ActivationObjectId", "SPOT-Y"}}},
                   {"C3", {{"ActivatorType", "code"}, {"ForeignCode", "no-spot"}}}});
  manager->refreshActivators();

  EXPECT_EQ(manager->foreignCodeTarget("in-spot"), std::make_pair(QString("O1"), std::optional<QString>("C1")));
  EXPECT_FALSE(manager->foreignCodeTarget("other-spot"));
  EXPECT_EQ(manager->ignoredForeignCodes(), (QSet<QString>{"other-spot", "no-spot"}));
}

TEST_F(ActivatorMapsTest, NearObjectsAreReportedOnlyWhenTheyChange) {
  addServerObject("O1", {}, {{"L1", locationActivatorTags(25)}});
  moveDevice(12.5, 5);
  manager->refreshActivators();
  EXPECT_EQ(nearDelegate->nearObjectsChanges, 1);
  manager->refreshActivators();
  EXPECT_EQ(nearDelegate->nearObjectsChanges, 1);
  moveDevice(13.5, 5);
  manager->refreshActivators();
  EXPECT_EQ(nearDelegate->nearObjectsChanges, 2);
  EXPECT_EQ(manager->nearObjects().at("O1")->activatorIds.at("L1"), 13);
}

TEST_F(ActivatorMapsTest, BeaconReportsRebuildWhenTheNumbersChangeOrAThresholdIsCrossed) {
  addServerObject("O1", {}, {{"B1", beaconActivatorTags("")}});
  manager->refreshActivators();
  drainMainQueue();
  struct Step {
    std::vector<std::pair<int, int>> beacons;
    bool rebuilds;
  };
  const std::vector<Step> steps{{{{100, -65}}, true},  {{{100, -62}}, false}, {{{100, -55}}, true},
                                {{{100, -58}}, false}, {{{100, -69}}, true},  {{{100, -69}, {7, -40}}, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.beacons.front().second);
    const int before = manager->refreshCount;
    rangeBeacons(step.beacons);
    drainMainQueue();
    EXPECT_EQ(manager->refreshCount > before, step.rebuilds);
  }
}

TEST_F(ActivatorMapsTest, BeaconReportsAreIgnoredWithoutANearObjectsListener) {
  manager->setNearObjectsDelegate(nullptr);
  // The rebuild that attaching the listener asked for runs first.
  drainMainQueue();
  const int before = manager->refreshCount;
  manager->beaconsChanged({{100, BeaconInfo{-50, Proximity::near, {1, 1, 1}}}});
  drainMainQueue();
  EXPECT_EQ(manager->refreshCount, before);
  EXPECT_FALSE(positions->delegate());
}

TEST_F(ActivatorMapsTest, WorldChangesAndFixesScheduleOneRebuild) {
  drainMainQueue();
  const int before = manager->refreshCount;
  addServerObject("O1", {}, {});
  moveDevice(0, 5);
  manager->refreshActivators();  // off the schedule: runs at once
  drainMainQueue();
  EXPECT_EQ(manager->refreshCount, before + 2);
}

TEST_F(ActivatorMapsTest, PictureModelsAreRegeneratedLoadedAndRemovedWithTheirActivator) {
  const QString activatorId = QStringLiteral("SIGHT-1");
  ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL(activatorId), "JPG", 50));
  addServerObject("O1", {{"ObjectCoords", areaTag(10)}},
                  {{activatorId, {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  const LogCapture log;

  moveDevice(0, 5);
  manager->refreshActivators();
  // The model is built off the main thread, and the rebuild that follows takes it.
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(activatorId); }));
  EXPECT_TRUE(log.contains("Regenerate model SIGHT-1 returned true"));
  EXPECT_TRUE(QFile::exists(*ActivatorData::modelFileURL(activatorId)));
  EXPECT_EQ(manager->sightIdToObjectIdMap(), (std::map<QString, QString>{{activatorId, "O1"}}));
  EXPECT_EQ(manager->visualRecoObjectIds(), QSet<QString>{"O1"});
  EXPECT_EQ(nearDelegate->controlUpdates, 1);
  manager->setLastFrameViewInfo(CameraViewInfo::create());
  manager->recordModelDetection(activatorId, 0.9, {540, 960}, 100, 0);
  manager->updateVisibleObjects();
  EXPECT_EQ(manager->visibleObjects().count("O1"), 1u);

  moveDevice(5000, 5);
  manager->refreshActivators();
  EXPECT_TRUE(log.contains("Removed model SIGHT-1"));
  EXPECT_TRUE(manager->visibleObjects().empty());
  EXPECT_TRUE(manager->sightIdToObjectIdMap().empty());
  EXPECT_TRUE(manager->visualRecoActivatorIds().isEmpty());
  EXPECT_EQ(nearDelegate->controlUpdates, 2);

  moveDevice(0, 5);
  manager->refreshActivators();
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(activatorId); }));
  EXPECT_TRUE(log.contains("Load model SIGHT-1 returned true"));
  EXPECT_EQ(manager->visualRecoActivatorIds(), QSet<QString>{activatorId});
}

// A model file that cannot be used, or a model that cannot be written, costs the visitor nothing as long as the picture
// is fine: it is trained again from the picture and searched for from the rebuild that follows.
TEST_F(ActivatorMapsTest, APictureWhoseModelIsDamagedOrCannotBeSavedIsTrainedAgainAndSearchedFor) {
  struct Case {
    const char* name;
    QByteArray modelFile;
    bool diskFull;
  };
  const std::vector<Case> cases{
      {"a model file cut off in the middle", "%YAML:1.0\n---\nkeyPoints: [ [ 0.1, 0.2", false},
      {"a model file without descriptors", "%YAML:1.0\n---\nkeyPoints: [ [ 0.1, 0.2, 4.8, -1, 0, 0, -1 ] ]\n", false},
      {"no model file and a disk too full for one", {}, true},
  };
  moveDevice(0, 5);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString activatorId = QStringLiteral("SIGHT-%1").arg(++number);
    addPictureObject(QStringLiteral("O%1").arg(number), activatorId, std::uint64_t(number));
    const QString modelPath = *ActivatorData::modelFileURL(activatorId);
    if (!c.modelFile.isEmpty()) {
      QFile file(modelPath);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.modelFile);
    }
    {
      std::optional<FileSizeLimit> limit;
      if (c.diskFull) limit.emplace(4096);
      manager->refreshActivators();
      EXPECT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(activatorId); }));
    }
    EXPECT_FALSE(manager->isUnusablePicture(activatorId));
    EXPECT_EQ(ModelImageDetector::pictureModels().count(activatorId.toUtf8()), 1u);
    // The damaged file is kept aside, and the model trained from the picture takes its place where the disk has room.
    EXPECT_EQ(QFile::exists(modelPath + ".damaged"), !c.modelFile.isEmpty());
    EXPECT_EQ(ModelImageDetector::loadModelFromFile(modelPath, activatorId + "-saved"), !c.diskFull);
  }
}

// What a quit does to the manager: the pictures waiting to be trained are dropped and those being trained end before it
// has gone, so that nothing of it runs on into the end of the process and the recogniser's library going.
TEST_F(ActivatorMapsTest, AManagerThatGoesWhileModelsAreBuiltLeavesNoneBeingBuilt) {
  constexpr int pictures = 64;
  for (int number = 1; number <= pictures; ++number)
    addPictureObject(QStringLiteral("O%1").arg(number), QStringLiteral("SIGHT-%1").arg(number), std::uint64_t(number));
  const LogCapture log;
  moveDevice(0, 5);
  manager->refreshActivators();
  const auto built = [&] { return log.lines().filter(QStringLiteral("Regenerate model")).size(); };
  ASSERT_TRUE(waitUntil([&] { return built() > 0; }));

  SharedInstance<PhysicalObjectsManager>::reset();
  const std::weak_ptr<PhysicalObjectsManager> gone = manager;
  manager.reset();
  EXPECT_TRUE(gone.expired());
  const auto builtWhenGone = built();
  EXPECT_LT(builtWhenGone, pictures) << "the quit came too late to show anything";
  QThread::msleep(500);
  EXPECT_EQ(built(), builtWhenGone);
}

// A first start brings a museum's pictures faster than the cores train them: the picture the visitor needs, whose file
// comes after those of the pictures around, is trained before them, not after all that came first.
struct TrainingOrderCase {
  const char* name;
  // Where the device stands, if it knows: beside the needed picture, the others 10 to 30 m away.
  bool knowsPlace;
  // The visitor chose the needed picture's object, opened before, which lies as far as the others.
  bool choosesObject;
};

class TrainingOrderTest : public ActivatorMapsTest, public ::testing::WithParamInterface<TrainingOrderCase> {};

TEST_P(TrainingOrderTest, ThePictureTheVisitorNeedsIsTrainedBeforeThoseThatCameFirst) {
  const TrainingOrderCase& c = GetParam();
  const int builders = std::max(1, QThread::idealThreadCount());
  const int around = 4 * builders + 8;
  for (int number = 1; number <= around; ++number) {
    const QString activatorId = QStringLiteral("AROUND-%1").arg(number);
    addPictureObjectNorth(QStringLiteral("O%1").arg(number), activatorId, 10 + number % 20);
    // Large enough to keep the builders busy for a while, however long the test waits for a core meanwhile.
    const QImage picture = TestPictures::imageFromGrey(TestPictures::shapes(std::uint64_t(number), {600, 600}, 600));
    ASSERT_TRUE(picture.save(*ActivatorData::sightImageURL(activatorId), "JPG", 50));
  }
  addPictureObjectNorth("NEEDED", "SIGHT-NEEDED", c.choosesObject ? 30 : 0);
  if (c.choosesObject) WorldLocalData::shared()->findOrCreateLocalObject("NEEDED");
  drainMainQueue();
  const QByteArray needed = jpegOf(TestPictures::picture(999));
  const LogCapture log;
  if (c.knowsPlace) moveDevice(0, 5);
  manager->refreshActivators();
  if (c.choosesObject) {
    MainPreviewManager::SelectedObjectInfo chosen;
    chosen.objectId = QStringLiteral("NEEDED");
    chosen.isManualMode = true;
    chosen.focusTime = clockTime;
    MainPreviewManager::shared()->focusChosen(chosen);
  }
  pictureArrives("SIGHT-NEEDED", needed);
  // A busy machine may store the file late, and the builders go on meanwhile: what they built by then is no measure.
  const qsizetype builtAtArrival = log.lines().filter(QStringLiteral("Regenerate model")).size();

  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("SIGHT-NEEDED"); },
                        std::chrono::seconds(60)));
  const QStringList built = log.lines().filter(QStringLiteral("Regenerate model"));
  const auto neededBuilt = std::find_if(
      built.begin(), built.end(), [](const QString& line) { return line.contains(QStringLiteral("SIGHT-NEEDED")); });
  ASSERT_NE(neededBuilt, built.end());
  // Those the builders had begun, and those begun while the picture's file was being stored, may come before it.
  EXPECT_LE(neededBuilt - built.begin(), builtAtArrival + 2 * builders) << builtAtArrival << " built at its arrival";
}

INSTANTIATE_TEST_SUITE_P(Visitors, TrainingOrderTest,
                         ::testing::Values(TrainingOrderCase{"StandingBesideIt", true, false},
                                           TrainingOrderCase{"ChoosingItsObjectWithoutAPlace", false, true}),
                         [](const ::testing::TestParamInfo<TrainingOrderCase>& visitor) {
                           return std::string(visitor.param.name);
                         });

// A dozen picture files a second come while a museum downloads; each is trained without a rebuild of every object,
// and only where the last rebuild found it within reach.
TEST_F(ActivatorMapsTest, AnArrivingPictureIsTrainedWithoutARebuildWhereItIsWithinReach) {
  struct Case {
    const char* name;
    double deviceMetresNorth;
    bool trained;
  };
  const std::vector<Case> cases{{"the device beside the picture", 0, true},
                                {"the device far away", 5000, false}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString activatorId = QStringLiteral("SIGHT-%1").arg(++number);
    addPictureObjectNorth(QStringLiteral("O%1").arg(number), activatorId, 0);
    moveDevice(c.deviceMetresNorth, 5);
    manager->refreshActivators();
    drainMainQueue();
    const int rebuilds = manager->refreshCount;

    pictureArrives(activatorId, jpegOf(TestPictures::picture(std::uint64_t(number))));
    if (c.trained) {
      EXPECT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(activatorId); }));
    }
    manager->waitForModelsInPreparation();
    drainMainQueue();
    EXPECT_EQ(manager->visualRecoActivatorIds().contains(activatorId), c.trained);
    EXPECT_EQ(manager->refreshCount, rebuilds);
  }
  // Where the device comes within reach, the rebuild that finds it so trains the picture.
  moveDevice(0, 5);
  EXPECT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("SIGHT-2"); }));
}

// An activator that goes while its model is built has its files deleted before the builder writes the model: the
// model file is put back as that write leaves it. The model it was built for is neither kept nor searched for.
TEST_F(ActivatorMapsTest, AModelFinishedForAnActivatorThatWentLeavesNoFile) {
  struct Case {
    const char* name;
    std::function<void(const QString& objectId, const QString& activatorId)> remove;
  };
  const std::vector<Case> cases{
      {"its activator removed from its object",
       [](const QString& objectId, const QString& activatorId) {
         WorldServerData::shared()->findObject(objectId)->removeActivator(activatorId);
       }},
      {"its object removed",
       [](const QString& objectId, const QString&) { WorldServerData::shared()->removeObject(objectId); }},
  };
  moveDevice(0, 5);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString objectId = QStringLiteral("O%1").arg(++number);
    const QString activatorId = QStringLiteral("SIGHT-%1").arg(number);
    addPictureObject(objectId, activatorId, std::uint64_t(number));
    const QString modelPath = *ActivatorData::modelFileURL(activatorId);
    manager->refreshActivators();
    // The main queue stays still meanwhile, so that the model's arrival waits until the activator went.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(modelPath) && waited.elapsed() < 30000) QThread::msleep(5);
    QFile written(modelPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray model = written.readAll();
    written.close();

    c.remove(objectId, activatorId);
    ASSERT_FALSE(QFile::exists(modelPath));
    QFile late(modelPath);
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.write(model);
    late.close();

    manager->waitForModelsInPreparation();
    drainMainQueue();
    manager->waitForModelsInPreparation();
    EXPECT_FALSE(QFile::exists(modelPath));
    EXPECT_EQ(ModelImageDetector::pictureModels().count(activatorId.toUtf8()), 0u);
    EXPECT_FALSE(manager->visualRecoActivatorIds().contains(activatorId));
  }
}

// What the maps say of the objects below, after a rebuild.
struct MapsOfObjects {
  std::map<QString, std::optional<QString>> publicIdTargets;
  std::map<QString, std::optional<QString>> codeTargets;
  QSet<QString> ignoredPublicIds;
  QSet<QString> ignoredCodes;
  QSet<QString> searchedPictures;
  QSet<QString> searchedObjects;
  std::vector<QString> nearObjects;
  bool operator==(const MapsOfObjects&) const = default;
};

MapsOfObjects mapsOf(const PhysicalObjectsManager& manager, const QStringList& publicIds, const QStringList& codes) {
  MapsOfObjects maps;
  for (const QString& publicId : publicIds) maps.publicIdTargets[publicId] = manager.objectIdForPublicId(publicId);
  for (const QString& code : codes) {
    const auto target = manager.foreignCodeTarget(code);
    maps.codeTargets[code] = target ? std::optional<QString>(target->first) : std::nullopt;
  }
  maps.ignoredPublicIds = manager.ignoredPublicIds();
  maps.ignoredCodes = manager.ignoredForeignCodes();
  maps.searchedPictures = manager.visualRecoActivatorIds();
  maps.searchedObjects = manager.visualRecoObjectIds();
  for (const auto& entry : manager.nearObjects()) maps.nearObjects.push_back(entry.first);
  return maps;
}

// A visitor switches one of many groups off in the playing filter and on again: only that group's objects are taken
// out of the maps and back, unless one of them shares a public id or code with an object of another group, whose
// turn in the walk decides where it leads. Either way the maps end as a rebuild of everything leaves them.
TEST_F(ActivatorMapsTest, SwitchingAGroupInThePlayingFilterRebuildsItsObjectsAlone) {
  struct Case {
    const char* name;
    QString otherGroupsCode;
    bool rebuildsEverything;
  };
  const std::vector<Case> cases{{"codes of their own", "CODE-OTHER", false},
                                {"a code an object of another group holds too", "CODE-SWITCHED", true}};
  const auto switched = UserGroupServerData::initWithGroupId("SWITCHED");
  switched->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  WorldServerData::shared()->groups()->insert(switched);
  const auto filter = SettingsManager::shared()->playingFilter();
  const QStringList publicIds{"PUB-SWITCHED", "PUB-OTHER"};
  const QStringList codes{"CODE-SWITCHED", "CODE-OTHER"};
  moveDevice(0, 5);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    const auto place = QJsonObject{{"ActivatorType", "location"}, {"ObjectCoords", areaTag(10)}};
    const QString picture = QStringLiteral("SIGHT-%1").arg(number);
    ASSERT_TRUE(TestPictures::picture(std::uint64_t(number)).save(*ActivatorData::sightImageURL(picture), "JPG", 50));
    addServerObject(QStringLiteral("IN-SWITCHED-%1").arg(number),
                    {{"UserGroupId", "SWITCHED"}, {"PublicId", "PUB-SWITCHED"}, {"ObjectCoords", areaTag(10)}},
                    {{"L", place},
                     {"C", {{"ActivatorType", "code"}, {"ForeignCode", "CODE-SWITCHED"}}},
                     {picture, {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
    addServerObject(QStringLiteral("IN-OTHER-%1").arg(number), {{"PublicId", "PUB-OTHER"}, {"ObjectCoords", areaTag(10)}},
                    {{"L", place}, {"C", {{"ActivatorType", "code"}, {"ForeignCode", c.otherGroupsCode}}}});
    manager->refreshActivators();
    ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(picture); }));

    for (const bool enabled : {false, true}) {
      SCOPED_TRACE(enabled ? "switched on again" : "switched off");
      drainMainQueue();
      const int rebuilds = manager->refreshCount;
      filter->setGroupEnabled("SWITCHED", enabled);
      drainMainQueue();
      if (enabled) {
        EXPECT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains(picture); }));
      }
      EXPECT_EQ(manager->refreshCount - rebuilds, c.rebuildsEverything ? 1 : 0);
      const MapsOfObjects afterSwitch = mapsOf(*manager, publicIds, codes);
      EXPECT_EQ(afterSwitch.searchedPictures.contains(picture), enabled);
      EXPECT_EQ(afterSwitch.publicIdTargets.at("PUB-SWITCHED").has_value(), enabled);
      EXPECT_EQ(afterSwitch.ignoredCodes.contains("CODE-SWITCHED"), !enabled);
      manager->refreshActivators();
      EXPECT_TRUE(mapsOf(*manager, publicIds, codes) == afterSwitch);
    }
    manager->waitForModelsInPreparation();
    WorldServerData::shared()->removeObject(QStringLiteral("IN-SWITCHED-%1").arg(number));
    WorldServerData::shared()->removeObject(QStringLiteral("IN-OTHER-%1").arg(number));
    manager->refreshActivators();
  }
}

// A download brings objects into a world the maps were built from, and the home makes local copies of those it shows:
// objects the last rebuild did not meet, and a copy of an object it met, are built alone, unless they share a public id
// or code with an object held or with each other. A new revision of an object the maps hold, whose copy as they met it
// went, or its removal rebuilds everything. Either way the maps end as a rebuild of everything leaves them.
TEST_F(ActivatorMapsTest, ArrivingObjectsAreBuiltAloneUnlessTheyMeetWhatTheMapsHold) {
  struct Arrival {
    QString objectId;
    QString publicId;
    QString code;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    enum { none, copiesHeld, removesHeld } held;
    bool rebuildsEverything;
  };
  const std::vector<Case> cases{
      {"new objects with ids and codes of their own",
       {{"NEW-1", "PUB-NEW-1", "CODE-NEW-1"}, {"NEW-2", "", ""}},
       Case::none,
       false},
      {"a local copy of an object held", {}, Case::copiesHeld, false},
      {"a public id an object held has", {{"NEW-3", "PUB-HELD", "CODE-NEW-3"}}, Case::none, true},
      {"a code an object held has", {{"NEW-4", "PUB-NEW-4", "CODE-HELD"}}, Case::none, true},
      {"a code two of them have", {{"NEW-5", "", "CODE-TWICE"}, {"NEW-6", "", "CODE-TWICE"}}, Case::none, true},
      {"a new revision of an object held", {{"HELD", "PUB-HELD", "CODE-HELD"}}, Case::none, true},
      {"an object held removed", {}, Case::removesHeld, true}};
  const QStringList publicIds{"PUB-HELD", "PUB-NEW-1", "PUB-NEW-4"};
  const QStringList codes{"CODE-HELD", "CODE-HELD-2", "CODE-NEW-1", "CODE-NEW-3", "CODE-TWICE"};
  moveDevice(0, 5);
  const auto place = QJsonObject{{"ActivatorType", "location"}, {"ObjectCoords", areaTag(10)}};
  ASSERT_TRUE(TestPictures::picture(7).save(*ActivatorData::sightImageURL("SIGHT-NEW"), "JPG", 50));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addServerObject("HELD", {{"PublicId", "PUB-HELD"}, {"ObjectCoords", areaTag(10)}},
                    {{"L", place}, {"C", {{"ActivatorType", "code"}, {"ForeignCode", "CODE-HELD"}}}});
    manager->refreshActivators();
    drainMainQueue();
    const int rebuilds = manager->refreshCount;
    for (const Arrival& arrival : c.arrivals) {
      QJsonObject tags{{"ObjectCoords", areaTag(10)}};
      if (!arrival.publicId.isEmpty()) tags["PublicId"] = arrival.publicId;
      std::vector<ActivatorEntry> activators{{"L", place}};
      if (!arrival.code.isEmpty())
        activators.push_back({"C", {{"ActivatorType", "code"}, {"ForeignCode", arrival.code}}});
      if (arrival.objectId == "NEW-1")
        activators.push_back({"SIGHT-NEW", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()});
      addServerObject(arrival.objectId, tags, activators);
    }
    if (c.held == Case::copiesHeld) {
      ASSERT_NE(WorldLocalData::shared()->findOrCreateLocalObject("HELD"), nullptr);
    }
    if (c.held == Case::removesHeld) WorldServerData::shared()->removeObject("HELD");
    drainMainQueue();
    EXPECT_EQ(manager->refreshCount - rebuilds, c.rebuildsEverything ? 1 : 0);
    if (c.arrivals.size() > 1 && c.arrivals.front().objectId == "NEW-1") {
      EXPECT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("SIGHT-NEW"); }));
      EXPECT_TRUE(manager->nearObjects().contains("NEW-2"));
    }
    const MapsOfObjects afterArrival = mapsOf(*manager, publicIds, codes);
    manager->refreshActivators();
    EXPECT_TRUE(mapsOf(*manager, publicIds, codes) == afterArrival);
    manager->waitForModelsInPreparation();
    for (const Arrival& arrival : c.arrivals) WorldServerData::shared()->removeObject(arrival.objectId);
    WorldLocalData::shared()->removeObject("HELD");
  }
}

TEST_F(ActivatorMapsTest, APictureWithoutModelOrPictureFileIsNotRecognisable) {
  addServerObject("O1", {{"ObjectCoords", areaTag(10)}},
                  {{"SIGHT-1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  moveDevice(0, 5);
  manager->refreshActivators();
  EXPECT_TRUE(manager->visualRecoActivatorIds().isEmpty());
  EXPECT_EQ(nearDelegate->controlUpdates, 0);
}

TEST_F(ActivatorMapsTest, PublicIdsAreSplitByThePlayingFilter) {
  addServerObject("O1", {{"PublicId", "PUB-1"}}, {});
  addServerObject("O2", {{"PublicId", "PUB-2"}, {"UserGroupId", "UNKNOWN-GROUP"}}, {});
  manager->refreshActivators();
  EXPECT_EQ(manager->objectIdForPublicId("PUB-1"), "O1");
  EXPECT_FALSE(manager->objectIdForPublicId("PUB-2"));
  EXPECT_TRUE(manager->ignoredPublicIds().contains("PUB-2"));
}

// Ada gives the hall a public id in her unpublished changes and signs out, which changes no membership: the printed
// code of that id opens nothing for whoever is signed in then, nobody or Ben, and opens the hall for Ada again.
TEST_F(ActivatorMapsTest, AnotherAuthorsUnpublishedActivationCountsForItsAuthorAlone) {
  addServerObject("HALL", {}, {});
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(userId);
  const auto hall = WorldLocalData::shared()->findOrCreateLocalObject("HALL");
  hall->setTagValue(QStringLiteral("PublicId"), QStringLiteral("PUB-DRAFT"));
  ASSERT_EQ(hall->authorId(), userId);
  drainMainQueue();
  ASSERT_EQ(manager->objectIdForPublicId("PUB-DRAFT"), "HALL");

  struct Signed {
    const char* who;
    std::optional<QString> userId;
    bool opensTheHall;
  };
  for (const Signed& signedIn : {Signed{"nobody", std::nullopt, false}, Signed{"Ben", QStringLiteral("U2"), false},
                                 Signed{"Ada again", userId, true}}) {
    SCOPED_TRACE(signedIn.who);
    user->performChanges(false, true, [&] { user->setUserId(signedIn.userId); });
    drainMainQueue();
    EXPECT_EQ(manager->objectIdForPublicId("PUB-DRAFT").has_value(), signedIn.opensTheHall);
  }
}

// What the playing filter lets through depends on the user and on the accessibility mode: sensing hears of a change of
// either at once, with no rebuild of its own asked for.
TEST_F(ActivatorMapsTest, SensingFollowsTheMembershipsOfTheUserAndTheVisuallyImpairedModeAtOnce) {
  const auto group = UserGroupServerData::initWithGroupId("CLASS");
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("private"));
  WorldServerData::shared()->groups()->insert(group);
  const auto g1 = (*WorldServerData::shared()->groups())[groupId];
  g1->contentFlagList = {{"nonVImpaired", "Needs sight", FilterData::FilterState::irrelevant, false, false}};
  g1->rebuildContentFlagDefaults();
  addServerObject("LESSON", {{"PublicId", "PUB-LESSON"}, {"UserGroupId", "CLASS"}}, {});
  addServerObject("MURAL", {{"PublicId", "PUB-MURAL"}, {"ContentFlag_nonVImpaired", "true"}}, {});
  manager->refreshActivators();
  ASSERT_FALSE(manager->objectIdForPublicId("PUB-LESSON")) << "a private group's object, nobody signed in";
  ASSERT_EQ(manager->objectIdForPublicId("PUB-MURAL"), "MURAL");

  const auto settings = SettingsManager::shared();
  const auto user = settings->userData();
  user->performChanges(false, true, [&user] {
    user->setUserId(userId);
    user->setGroupRights({{"CLASS", UserData::RightData({QStringLiteral("member")})}});
  });
  drainMainQueue();
  EXPECT_EQ(manager->objectIdForPublicId("PUB-LESSON"), "LESSON") << "signed in as a member of its group";
  user->clear();
  drainMainQueue();
  EXPECT_FALSE(manager->objectIdForPublicId("PUB-LESSON")) << "signed out";

  settings->setVisuallyImpairedMode(true);
  drainMainQueue();
  EXPECT_FALSE(manager->objectIdForPublicId("PUB-MURAL")) << "content that needs sight is left out in the mode";
  settings->setVisuallyImpairedMode(false);
  drainMainQueue();
  EXPECT_EQ(manager->objectIdForPublicId("PUB-MURAL"), "MURAL");
}

}  // namespace

}  // namespace activator_maps_test
