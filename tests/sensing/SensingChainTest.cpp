/*
 * Runs the sensing parts together: generated frames saved as images pass through the capture
 * session and the camera manager to a screen delegate, while a script of sensor readings is
 * replayed into the position manager. Both feed the objects manager, whose visible and near
 * objects, spots and accuracy classes are checked. A test saves its frames first, then calls
 * startChain, adds its objects, plays the script up to a time and starts the camera. Frames and
 * model training finish in their own time, so their results are waited for, whereas script
 * readings are followed by a drained main queue. The last test runs without camera and readings.
 */
#include "platform/app/DefaultsStore.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "sensing/DetectedObjectData.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/PreviewImageDelegate.h"
#include "sensing/VisibleObjectData.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <mutex>

namespace sensing_chain_test {

namespace {

using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
using ObjectType = VisibleObjectData::ObjectType;

// The camera screen: each sampled frame is analysed as the screen does it, or, when asked, becomes a new object.
class AnalysingCameraScreen : public PreviewImageDelegate {
 public:
  void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) override {
    const auto manager = PhysicalObjectsManager::shared();
    // exchange takes the request back in the same step, so one request gives one object even if
    // frames come on different threads. The frame used for it is not analysed.
    if (_snapshotRequested.exchange(false)) {
      const auto object = manager->createObjectFromImage(image, pose);
      // Locked only after the object is made. Creation needs the main thread, which meanwhile
      // polls snapshot() and takes this mutex; holding it during creation could block both.
      std::lock_guard lock(_mutex);
      _snapshot = object;
      return;
    }
    // Image and pose are set before the detection, so that results handed to the manager are seen
    // against the frame they come from.
    manager->setLastFrameImage(image);
    manager->setLastFrameViewInfo(pose);
    // The read lock is held for the whole detection, so that the models cannot be exchanged under
    // it. Updating the visible objects comes after, outside the lock.
    manager->modelDetectorMutex().read([&] { ModelImageDetector::detectFrame(image, manager.get()); });
    manager->updateVisibleObjects();
    ++analysedFrames;
  }

  void requestSnapshot() { _snapshotRequested = true; }
  std::shared_ptr<ObjectLocalData> snapshot() const {
    // The pointer is written on the thread that delivers frames and read by the test, so the copy
    // is made under the lock.
    std::lock_guard lock(_mutex);
    return _snapshot;
  }

  std::atomic<int> analysedFrames = 0;

 private:
  std::atomic<bool> _snapshotRequested = false;
  mutable std::mutex _mutex;
  std::shared_ptr<ObjectLocalData> _snapshot;
};

QImage fixtureCode(const QString& name) {
  QImage code(fixturePath(QStringLiteral("codes/")) + name);
  // Doubling keeps the hard edges of the modules, as scaled() does not smooth by default. The
  // positions expected in the tests count in these doubled pixels.
  return code.scaled(code.size() * 2);
}

// A textured frame with the codes pasted at their top-left corners.
QImage frameWithCodes(const std::vector<std::pair<QImage, QPoint>>& codes) {
  // Fixes the format to one that QPainter can draw on, whatever format the generated frame has.
  QImage frame = TestPictures::frame(11).convertToFormat(QImage::Format_RGB32);
  QPainter painter(&frame);
  for (const auto& [code, topLeft] : codes) painter.drawImage(topLeft, code);
  return frame;
}

QString locationLine(double time, double latitude, double horizontalAccuracy, double verticalAccuracy) {
  // Eight decimals keep the position to about a millimetre. The default of six significant digits
  // could shift it by several metres, which matters for areas measured in metres.
  return QStringLiteral(R"({"t": %1, "location": {"latitude": %2, "longitude": %3, "altitude": 180, )"
                        R"("horizontalAccuracy": %4, "verticalAccuracy": %5}})")
      .arg(time)
      .arg(latitude, 0, 'f', 8)
      .arg(PhysicalObjectsFixture::originLongitude, 0, 'f', 8)
      .arg(horizontalAccuracy)
      .arg(verticalAccuracy);
}

// The phone held upright, its back camera looking north, with the compass that accurate (degrees).
QString compassLines(double time, double headingAccuracy) {
  // Gives two script lines with the same time, as arg() replaces both places of %1. startChain
  // joins its lines with line breaks, so the pair can be passed as one item.
  return QStringLiteral(R"({"t": %1, "heading": {"trueHeading": 0, "headingAccuracy": %2}})"
                        "\n"
                        R"({"t": %1, "attitude": [0, -1, 0, 0, 0, 1, -1, 0, 0]})")
      .arg(time)
      .arg(headingAccuracy);
}

// The real sensing chain: a folder of frames played through the capture session and the camera manager to the
// camera screen, and a sensor script replayed into the device position manager, both feeding the manager.
class SensingChainTest : public PhysicalObjectsFixture {
 protected:
  // The SetUp of the base class is not called. Sensors, positions, camera and manager exist only
  // after startChain, so a test must not use them before.
  void SetUp() override {
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("frames")));
    // Stores the test's group and the one for objects without a group as public groups.
    for (const auto& id : {UserGroupData::noGroupId, groupId}) {
      const auto group = UserGroupServerData::initWithGroupId(id);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
  }

  // The camera is stopped before its delegate is removed, so that frames no longer arrive while
  // things are taken down. It is null if a test ended before startChain. Both the shared instance
  // and the fixture's pointer let go of it before the base class clears the rest.
  void TearDown() override {
    if (camera) {
      camera->stop();
      camera->setPreviewImageDelegate({});
    }
    SharedInstance<CameraManager>::reset();
    camera.reset();
    PhysicalObjectsFixture::TearDown();
  }

  void addFrame(const QImage& frame) {
    // Pads the number to three digits, 000.png, 001.png and so on, so that name order is the order
    // of adding up to 1000 frames. Frames must be added before startChain, which looks at the
    // count.
    const QString path = home.filePath(QStringLiteral("frames/%1.png").arg(frameCount++, 3, 10, QLatin1Char('0')));
    ASSERT_TRUE(frame.save(path));
  }

  void startChain(const QStringList& scriptLines) {
    QFile script(home.filePath(QStringLiteral("sensors.jsonl")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write((scriptLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Closing writes out what is buffered; the replay reads the file by its name right after.
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(positions);

    // Every frame is due: the sampling interval is covered by the clock, not by waiting.
    const auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto source =
        frameCount > 0 ? ImageFolderFrameSource::create(home.filePath(QStringLiteral("frames")), 20, true) : nullptr;
    camera = CameraManager::create(
        source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
    SharedInstance<CameraManager>::replace(camera);
    camera->setPreviewImageDelegate(screen);

    // Made last, after the position and camera managers of this test have become the shared ones.
    manager = CountingPhysicalObjectsManager::create();
    SharedInstance<PhysicalObjectsManager>::replace(manager);
    manager->setNearObjectsDelegate(nearDelegate);
  }

  // Plays the script up to the time and lets the rebuilds it causes run.
  void stepTo(double time) {
    // Times have to ascend within a test: readings that were delivered are not taken back.
    sensors->deliverUntil(time);
    drainMainQueue();
  }

  bool waitForVisible(const QString& key) {
    // The limit is generous because a frame must be loaded, delivered and analysed first; the wait
    // ends as soon as the key appears.
    return waitUntil([&] { return manager->visibleObjects().count(key) > 0; }, std::chrono::seconds(20));
  }

  static std::optional<std::pair<QString, std::optional<QString>>> focused() {
    const auto& info = MainPreviewManager::shared()->focusedObjectInfo();
    if (!info) return std::nullopt;
    return std::make_pair(info->objectId, info->activatorId);
  }

  static bool hasPriority(const QString& key) {
    return DownloadsManager::shared()->priorityObjectsMap().count(key) > 0;
  }

  std::shared_ptr<CameraManager> camera;
  std::shared_ptr<AnalysingCameraScreen> screen = std::make_shared<AnalysingCameraScreen>();
  std::shared_ptr<RecordingNearObjectsDelegate> nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
  int frameCount = 0;
};

TEST_F(SensingChainTest, ATrainedPictureInTheFramesBecomesAVisibleObjectWhereItIs) {
  const auto pictureMat = TestPictures::pictureMatrix(3);
  TestPictures::Placement placement;
  placement.center = {330, 700};
  placement.scale = 0.9;
  placement.angle = 0.15;
  // Two frames with different backgrounds and the picture at the same place, so that one expected
  // position serves both.
  addFrame(TestPictures::frame(21, &pictureMat, placement));
  addFrame(TestPictures::frame(22, &pictureMat, placement));
  startChain({locationLine(0, originLatitude, 5, 3), compassLines(0, 10),
              locationLine(2, originLatitude, 50, 20), compassLines(2, 30),
              locationLine(4, originLatitude, 300, 150), compassLines(4, 60)});

  addServerObject("PICTURED", {}, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  // Stores the picture but no model file, so the chain has to train the model itself. It must be
  // saved before stepTo(0), whose location brings the object near and starts the training.
  ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
  const LogCapture log;
  stepTo(0);
  // The camera starts only after the model is in use, so that the frames have something to be
  // compared with.
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
  EXPECT_TRUE(log.contains("Regenerate model S1 returned true"));
  EXPECT_TRUE(QFile::exists(*ActivatorData::modelFileURL("S1")));

  camera->start();
  ASSERT_TRUE(waitForVisible("PICTURED"));
  const auto item = manager->visibleObjects().at("PICTURED");
  const auto truth = TestPictures::truthOf(placement);
  EXPECT_EQ(item->type, ObjectType::physicalObject);
  EXPECT_EQ(item->activatorId, "S1");
  EXPECT_NEAR(item->position.x(), truth.position.x(), 2);
  EXPECT_NEAR(item->position.y(), truth.position.y(), 2);
  // The size is a radius in frame pixels and may be off by 3 percent, the position by 2 pixels.
  EXPECT_NEAR(item->size, truth.radius, 0.03 * truth.radius);
  EXPECT_EQ(camera->lastFrameSize(), QSizeF(720, 1280));
  // The remaining steps need only the sensors.
  camera->stop();

  struct Step {
    double time;
    AccuracyClass location;
    AccuracyClass compass;
  };
  // Follows the script: accuracies of 5 and 3 with a compass of 10 degrees are precise, 50 and 20
  // with 30 degrees are active, 300 and 150 with 60 degrees are poor.
  const std::vector<Step> steps{{0, AccuracyClass::precise, AccuracyClass::precise},
                                {2, AccuracyClass::active, AccuracyClass::active},
                                {4, AccuracyClass::poor, AccuracyClass::poor}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.time);
    stepTo(step.time);
    // The compass class may settle later and is waited for; by then the location class has to be
    // right as well.
    EXPECT_TRUE(waitUntil([&] { return manager->compassAccuracyClass() == step.compass; }));
    EXPECT_EQ(manager->locationAccuracyClass(), step.location);
  }
}

TEST_F(SensingChainTest, AQrCodeInTheFramesOpensItsObject) {
  addFrame(frameWithCodes({{fixtureCode("qr-object-id.png"), QPoint(200, 400)}}));
  startChain({locationLine(0, originLatitude, 5, 3)});
  addServerObject("CODED", {}, {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "OBJ-TEST-0001"}}}});
  stepTo(0);
  // The code was added after the manager was made, so the lookup has to be renewed before it is
  // scanned.
  manager->refreshActivators();

  camera->start();
  // A code is listed under the text read from it and not under the object it opens, which is
  // CODED.
  ASSERT_TRUE(waitForVisible("OBJ-TEST-0001"));
  const auto item = manager->visibleObjects().at("OBJ-TEST-0001");
  EXPECT_EQ(item->type, ObjectType::qrCode);
  // 21 modules of 8 pixels after a quiet zone of 32 pixels.
  const double side = 21 * 8;
  EXPECT_NEAR(item->position.x(), 200 + 32 + side / 2, 1);
  EXPECT_NEAR(item->position.y(), 400 + 32 + side / 2, 1);
  EXPECT_NEAR(item->size, side * std::sqrt(2.0), 1);

  manager->handleScannedCode(manager->visibleObjects().begin()->first);
  EXPECT_EQ(focused(), std::make_pair(QString("CODED"), std::optional<QString>("C1")));
}

TEST_F(SensingChainTest, ForeignCodesAndPublicShortLinksReadFromTheFramesResolve) {
  // Set before the chain starts; the link in the second code begins with this address, and what
  // follows it is the public id.
  DefaultsStore::shared()->setValue("server/publicCodeHost", "https://example.org/guide");
  addFrame(frameWithCodes(
      {{fixtureCode("qr-object-id.png"), QPoint(60, 200)}, {fixtureCode("qr-https-link.png"), QPoint(300, 700)}}));
  startChain({locationLine(0, originLatitude, 5, 3)});
  addServerObject("CODED", {}, {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "OBJ-TEST-0001"}}}});
  stepTo(0);
  manager->refreshActivators();

  camera->start();
  const QString link = QStringLiteral("https://example.org/guide/OBJ-TEST-0002");
  ASSERT_TRUE(waitUntil([&] { return manager->visibleObjects().size() == 2; }, std::chrono::seconds(20)));
  EXPECT_EQ(manager->visibleObjects().count(link), 1u);
  // Stops the frames, so that the scans below act on a list that no longer changes.
  camera->stop();

  manager->handleScannedCode("OBJ-TEST-0001");
  EXPECT_EQ(focused(), std::make_pair(QString("CODED"), std::optional<QString>("C1")));

  // An unknown public id is fetched with top priority; once its object is known, the link opens it.
  SharedInstance<MainPreviewManager>::reset();
  // The reset above removed the focus on CODED, so a focus seen from here on can only come from
  // the link.
  manager->handleScannedCode(link);
  EXPECT_FALSE(focused());
  ASSERT_TRUE(hasPriority("ActiveObject"));
  EXPECT_EQ(DownloadsManager::shared()->priorityObjectsMap().at("ActiveObject")->id, "OBJ-TEST-0002");

  // Here the public id becomes known through the object's tag and a refresh, not through
  // mapPublicId.
  addServerObject("LINKED", {{"PublicId", "OBJ-TEST-0002"}}, {});
  manager->refreshActivators();
  manager->handleScannedCode(link);
  EXPECT_EQ(focused(), std::make_pair(QString("LINKED"), std::optional<QString>()));
}

TEST_F(SensingChainTest, AWalkAndBeaconReadingsChangeTheNearObjectsAndTheSpots) {
  // Starts 100 metres from the origin, comes to 12.5 metres, inside the area of 25, hears a beacon
  // there and ends 200 metres away.
  startChain({locationLine(0, latitudeNorth(100), 5, 3), locationLine(1, latitudeNorth(12.5), 5, 3),
              R"({"t": 2, "beacons": [{"major": 18247, "minor": 100, "rssi": -60, "proximity": 2, "accuracy": 1.5}]})",
              locationLine(8, latitudeNorth(200), 5, 3)});
  addServerObject("AREA", {{"ActivationRole", "background"}},
                  {{"L1", {{"ActivatorType", "location"}, {"ObjectCoords", areaTag(25)}}}});
  // The beacon id 100 is the minor number in the script's reading.
  addServerObject("BEACON", {}, {{"B1", {{"ActivatorType", "location"}, {"BeaconId", "100"}}}});
  // The code is tied to SPOT-A and must stay without a target until that spot is entered.
  const QJsonObject behindSpot{
      {"ActivatorType", "code"}, {"ForeignCode", "SPOT-CODE"}, {"ActivationObjectId", "SPOT-A"}};
  addServerObject("BEHIND-SPOT", {}, {{"C1", behindSpot}});

  struct Step {
    double time;
    std::map<QString, int> nearDistances;
    QSet<QString> passiveSpots;
  };
  // Distances are whole numbers, so 12.5 metres become 12; a beacon has its proximity step there
  // instead of metres. BEACON is near without being a spot, since it lacks the background role. At
  // 8 the area is out of reach and the beacon was last heard six seconds before.
  const std::vector<Step> steps{{0, {}, {}},
                                {1, {{"AREA", 12}}, {"AREA"}},
                                {2, {{"AREA", 12}, {"BEACON", int(BeaconInfo::Proximity::near)}}, {"AREA"}},
                                {8, {}, {}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.time);
    stepTo(step.time);
    std::map<QString, int> near;
    // Reduced to plain numbers, so that the whole map can be compared and a surplus object is
    // noticed too.
    for (const auto& [objectId, info] : manager->nearObjects()) near[objectId] = info->minDistance;
    EXPECT_EQ(near, step.nearDistances);
    EXPECT_EQ(manager->passiveEnteredSpotIds(), step.passiveSpots);
    EXPECT_EQ(hasPriority(PhysicalObjectsManager::passiveSpotsKey + "AREA"), step.passiveSpots.contains("AREA"));
  }

  // Walking into AREA did not open the code; the spot it names has to be entered itself.
  EXPECT_FALSE(manager->foreignCodeTarget("SPOT-CODE"));
  manager->enterActiveSpot("SPOT-A");
  drainMainQueue();
  EXPECT_EQ(manager->activeEnteredSpotIds(), QSet<QString>{"SPOT-A"});
  EXPECT_TRUE(hasPriority(PhysicalObjectsManager::activeSpotsKey + "SPOT-A"));
  EXPECT_EQ(manager->foreignCodeTarget("SPOT-CODE"),
            std::make_pair(QString("BEHIND-SPOT"), std::optional<QString>("C1")));
}

TEST_F(SensingChainTest, ACameraSnapshotBecomesAnOwnObjectThatIsRecognisedLater) {
  const auto pictureMat = TestPictures::pictureMatrix(9);
  TestPictures::Placement placement;
  placement.scale = 1.5;
  placement.narrowing = 0;
  addFrame(TestPictures::frame(31, &pictureMat, placement));
  addFrame(TestPictures::frame(32, &pictureMat, placement));
  startChain({locationLine(0, originLatitude, 5, 3), compassLines(0, 10)});
  signIn();
  stepTo(0);
  // The accuracy is negative until a compass reading has arrived. Waiting for it gives the
  // snapshot a pose with a heading.
  ASSERT_TRUE(waitUntil([&] { return positions->lastCameraView()->headingAccuracy >= 0; }));

  // Requested before the camera starts, so the first frame delivered becomes the object and later
  // ones are analysed.
  screen->requestSnapshot();
  camera->start();
  ASSERT_TRUE(waitUntil([&] { return screen->snapshot() != nullptr; }, std::chrono::seconds(20)));
  const auto object = screen->snapshot();
  EXPECT_EQ(WorldLocalData::shared()->findObject(object->objectId()), object);
  EXPECT_EQ(object->tagValue("UserGroupId"), groupId);
  ASSERT_EQ(object->activatorIds().size(), 1u);
  const QString modelId = *object->activatorIds().begin();
  EXPECT_EQ(object->findActivator(modelId)->activatorType(), ActivatorData::ActivatorType::sight);
  EXPECT_TRUE(QFile::exists(*ActivatorData::modelFileURL(modelId)));

  // The new model must work without a restart: later frames have to find the picture it was made
  // from.
  ASSERT_TRUE(waitForVisible(object->objectId()));
  EXPECT_EQ(manager->visibleObjects().at(object->objectId())->activatorId, modelId);
  EXPECT_TRUE(manager->visualRecoActivatorIds().contains(modelId));
}

TEST(SensingWithoutDevicesTest, NoCameraAndNoSensorScriptLeaveEverythingAtItsDefaults) {
  struct Case {
    const char* name;
    bool scriptExists;
  };
  for (const auto& c : std::vector<Case>{{"empty script", true}, {"missing script", false}}) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so the script of the first case cannot turn up in the second.
    const TemporaryHome home;
    const QString scriptPath = home.filePath("sensors.jsonl");
    if (c.scriptExists) {
      // The file is created empty and closed again at the end of the block, before it is read.
      QFile script(scriptPath);
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    }
    // Both variables must be set before the first call of shared(), which creates the managers
    // from them.
    qputenv("GUIDE_CAMERA_SOURCE", "none");
    qputenv("GUIDE_SENSOR_SCRIPT", scriptPath.toUtf8());
    const LogCapture log;

    const auto camera = CameraManager::shared();
    const auto positions = DevicePositionManager::shared();
    const auto manager = PhysicalObjectsManager::shared();
    const auto nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
    manager->setNearObjectsDelegate(nearDelegate);
    camera->setPreviewImageDelegate(std::make_shared<AnalysingCameraScreen>());
    camera->start();
    manager->refreshActivators();
    // The condition never holds, so this waits the full 300 milliseconds and gives unwanted frames
    // or changes time to show up.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    camera->stop();

    EXPECT_EQ(camera->lastFrameSize(), QSizeF(1080, 1920));
    EXPECT_FALSE(camera->videoFieldOfView());
    EXPECT_FALSE(camera->focusedDistance());
    const auto pose = positions->lastCameraView();
    // Compares the values, not the pointers: the pose equals a newly created one.
    EXPECT_EQ(*pose, *CameraViewInfo::create());
    EXPECT_TRUE(positions->activeBeacons().empty());
    EXPECT_TRUE(manager->nearObjects().empty());
    EXPECT_TRUE(manager->visibleObjects().empty());
    EXPECT_EQ(manager->locationAccuracyClass(), AccuracyClass::none);
    EXPECT_EQ(manager->compassAccuracyClass(), AccuracyClass::none);
    EXPECT_EQ(nearDelegate->nearObjectsChanges, 0);
    // Only a missing script is worth a line.
    EXPECT_EQ(log.lines().size(), c.scriptExists ? 0 : 1) << log.lines().join('\n').toStdString();
    if (!c.scriptExists) {
      // value(0) gives an empty text if there is no line, so the check fails without reading past
      // the end.
      EXPECT_TRUE(log.lines().value(0).startsWith("Cannot read the sensor script " + scriptPath));
    }

    manager->setNearObjectsDelegate(nullptr);
    // The managers are dropped so that the next case creates them from its own settings, the
    // objects manager before the two it draws on. Unsetting the variables keeps them from reaching
    // other tests.
    SharedInstance<PhysicalObjectsManager>::reset();
    SharedInstance<DevicePositionManager>::reset();
    SharedInstance<CameraManager>::reset();
    qunsetenv("GUIDE_CAMERA_SOURCE");
    qunsetenv("GUIDE_SENSOR_SCRIPT");
  }
}

}  // namespace

}  // namespace sensing_chain_test
