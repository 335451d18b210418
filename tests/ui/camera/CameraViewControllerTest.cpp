#include "ui/camera/CameraViewController.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/VideoPreviewView.h"
#include "platform/ui/Window.h"
#include "playback/AudioDataManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraStatusDisplay.h"
#include "ui/camera/CameraWorld.h"
#include "ui/preview/PlaceholderViewController.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Records what is handed to playback; nothing is heard and playback never ends by itself.
class RecordingAudio : public AudioDataManager {
 public:
  State state() const override { return current; }
  bool play(const QString& name, bool /*isUtterance*/, const QString& /*languageId*/, bool /*headsetOnly*/) override {
    played << name;
    return true;
  }
  void stop() override { ++stops; }

  State current = State::idle;
  QStringList played;
  int stops = 0;
};

QString locationLine(int t, double horizontalAccuracy) {
  return QStringLiteral(R"({"t": %1, "location": {"latitude": %2, "longitude": %3, "altitude": 180, )"
                        R"("horizontalAccuracy": %4, "verticalAccuracy": 3}})" "\n")
      .arg(t)
      .arg(PhysicalObjectsFixture::originLatitude, 0, 'f', 8)
      .arg(PhysicalObjectsFixture::originLongitude, 0, 'f', 8)
      .arg(horizontalAccuracy);
}

// A precise location and compass at once; 10 s later the location blurs to a few kilometres.
QString sensorScript() {
  return locationLine(0, 5) +
         R"({"t": 0, "heading": {"trueHeading": 0, "headingAccuracy": 10}})" "\n"
         R"({"t": 0, "attitude": [0, -1, 0, 0, 0, 1, -1, 0, 0]})" "\n" +
         locationLine(10, 5000);
}

// The camera screen over the real sensing chain: a folder of frames played through the capture session, a
// sensor script for the pose, the screen shown in a window.
class CameraViewControllerTest : public PhysicalObjectsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("frames")));
    CameraWorld::prepare();
    const auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
    SharedInstance<AudioDataManager>::replace(audio);
  }

  void TearDown() override {
    window.close();
    SharedInstance<CameraManager>::reset();
    if (camera) {
      camera->stop();
      camera->setPreviewImageDelegate({});
      EXPECT_TRUE(waitUntil([&] { return camera.use_count() == 1; }));
      camera.reset();
    }
    drainMainQueue();
    PhysicalObjectsFixture::TearDown();
  }

  void addFrame(const QImage& frame) {
    ASSERT_TRUE(frame.save(home.filePath(QStringLiteral("frames/%1.png").arg(frameCount++, 3, 10, QLatin1Char('0')))));
  }

  void startChain() {
    QFile script(home.filePath(QStringLiteral("sensors.jsonl")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(sensorScript().toUtf8());
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(positions);
    const auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto source = ImageFolderFrameSource::create(home.filePath(QStringLiteral("frames")), 20, true);
    camera = CameraManager::create(
        source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
    SharedInstance<CameraManager>::replace(camera);
    manager = CountingPhysicalObjectsManager::create();
    SharedInstance<PhysicalObjectsManager>::replace(manager);
    manager->setNearObjectsDelegate(nearDelegate);
    sensors->deliverUntil(0);
    drainMainQueue();
  }

  // A speak in English with its text, on the object's local copy.
  static void addMainSpeak(const QString& objectId, const QString& textFileId) {
    CameraWorld::writeTextFile(textFileId);
    const auto entry =
        MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, textFileId);
    entry->setTagValue(TaggableData::languageKey, QStringLiteral("en"));
    CameraWorld::localCopy(objectId)->mediaContainer()->addMediaEntry(entry);
  }

  void show() {
    window.setRootViewController(screen);
    window.show();
  }

  QPainterPath layer(CameraPreviewLayers::Layer which) const {
    return screen->previewView()->shapeLayers()[which].path;
  }

  std::shared_ptr<RecordingAudio> audio = std::make_shared<RecordingAudio>();
  std::shared_ptr<CameraManager> camera;
  std::shared_ptr<RecordingNearObjectsDelegate> nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
  std::shared_ptr<CameraViewController> screen = CameraViewController::create();
  Window window;
  int frameCount = 0;
};

TEST_F(CameraViewControllerTest, ATrainedPictureIsCircledAndTheFocusedObjectSpeaksItsMainText) {
  const auto pictureMat = TestPictures::pictureMatrix(3);
  TestPictures::Placement placement;
  placement.center = {300, 560};
  placement.scale = 0.9;
  addFrame(TestPictures::frame(21, &pictureMat, placement));
  addFrame(TestPictures::frame(22, &pictureMat, placement));
  startChain();
  addServerObject("PICTURED", {}, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
  addMainSpeak("PICTURED", "T-PICTURED");

  show();
  // The camera waits for the visitor.
  EXPECT_FALSE(camera->isCameraActive());
  EXPECT_TRUE(screen->startCameraButton()->isVisible());
  screen->startCameraButton()->click();
  ASSERT_TRUE(camera->isCameraActive());
  EXPECT_TRUE(screen->stopCameraButton()->isVisible());

  // Recognition circles the picture in blue where it lies on screen, but selects nothing.
  ASSERT_TRUE(waitUntil([&] { return !layer(CameraPreviewLayers::objects).isEmpty(); }, std::chrono::seconds(20)));
  const auto truth = TestPictures::truthOf(placement);
  const auto centre = screen->previewView()->previewGeometry().pointForFramePoint(truth.position);
  const auto circle = layer(CameraPreviewLayers::objects).boundingRect();
  EXPECT_NEAR(circle.center().x(), centre.x(), 2);
  EXPECT_NEAR(circle.center().y(), centre.y(), 2);
  EXPECT_FALSE(screen->selectedObjectInfo());
  EXPECT_TRUE(audio->played.isEmpty());

  // Put in focus from a list, it is selected, its main speak plays and its circle turns white.
  ASSERT_TRUE(screen->focusObject("PICTURED", std::nullopt, true));
  EXPECT_TRUE(screen->applyFocusedObject(false));
  EXPECT_EQ(audio->played, QStringList{"T-PICTURED"});
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "PICTURED");
  EXPECT_TRUE(layer(CameraPreviewLayers::objects).isEmpty());
  EXPECT_NEAR(layer(CameraPreviewLayers::recognized).boundingRect().center().x(), centre.x(), 2);

  // While it is heard, it is circled in green.
  audio->current = AudioDataManager::State::playing;
  audio->playingDelegate()->didStartPlaying("T-PICTURED", true, 20);
  ASSERT_TRUE(waitUntil([&] { return !layer(CameraPreviewLayers::pointedObject).isEmpty(); }));
  EXPECT_TRUE(layer(CameraPreviewLayers::recognized).isEmpty());
  EXPECT_TRUE(screen->stopButton()->isVisible());
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    ASSERT_TRUE(waitUntil([&] {
      const auto moved = layer(CameraPreviewLayers::pointedObject).boundingRect().center();
      const auto expected = screen->previewView()->previewGeometry().pointForFramePoint(truth.position);
      return std::abs(moved.x() - expected.x()) < 2 && std::abs(moved.y() - expected.y()) < 2;
    })) << size.width();
    Screenshots::save(window, "Camera", "playing");
  }

  // Leaving stops the speak and the camera and withdraws the download priority; the selection stays.
  const int stopsBefore = audio->stops;
  window.close();
  EXPECT_GT(audio->stops, stopsBefore);
  EXPECT_FALSE(camera->isCameraActive());
  EXPECT_FALSE(screen->currentPlayedObjectId());
  EXPECT_FALSE(DownloadsManager::shared()->priorityObjectsMap().contains(CameraSelectionModel::selectedPriorityKey));
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "PICTURED");
}

TEST_F(CameraViewControllerTest, TheStatusDisplayFollowsLocationAndCompassAccuracy) {
  addFrame(TestPictures::frame(11));
  startChain();
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == AccuracyClass::precise; }));
  show();
  screen->startCameraButton()->click();
  EXPECT_EQ(screen->locationImageName(), "location_signal_good");
  EXPECT_EQ(screen->compassImageName(),
            CameraStatusDisplay::accuracyImageName("compass", manager->compassAccuracyClass()));
  EXPECT_EQ(screen->activeObjectsInfoLabel()->text(),
            CameraStatusDisplay::activeObjectsText(0, 5, AccuracyClass::precise));

  sensors->deliverUntil(10);
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() != AccuracyClass::precise; }));
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  EXPECT_EQ(screen->locationImageName(), "location_signal_none");
}

TEST_F(CameraViewControllerTest, ALongPressMakesAnObjectOfThePictureSelectsItAndOpensItsEditor) {
  const auto pictureMat = TestPictures::pictureMatrix(9);
  TestPictures::Placement placement;
  placement.scale = 1.5;
  placement.narrowing = 0;
  addFrame(TestPictures::frame(31, &pictureMat, placement));
  startChain();
  signIn();
  ASSERT_TRUE(waitUntil([&] { return positions->lastCameraView()->headingAccuracy >= 0; }));
  show();
  screen->startCameraButton()->click();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  ASSERT_TRUE(screen->createButton()->isVisible());

  auto* press = screen->createButton()->findChild<LongPressDetector*>();
  ASSERT_NE(press, nullptr);
  // The press is held long enough at once.
  press->timer().setInterval(0);
  QTest::mousePress(screen->createButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->selectedObjectInfo().has_value(); }, std::chrono::seconds(20)));
  QTest::mouseRelease(screen->createButton(), Qt::LeftButton);
  const auto& selected = *screen->selectedObjectInfo();
  EXPECT_FALSE(selected.isManualMode);
  EXPECT_FALSE(selected.activatorId);
  const auto object = WorldLocalData::shared()->findObject(selected.objectId);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->activatorIds().size(), 1u);
  const auto editor = std::dynamic_pointer_cast<PlaceholderViewController>(screen->presentedViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->screenName(), "object editor");
}

TEST_F(CameraViewControllerTest, AFocusWaitsForTheEndOfTheSpeakAndThenPlays) {
  addFrame(TestPictures::frame(11));
  startChain();
  CameraWorld::addObject("FIRST", {}, {{"M", {}}});
  CameraWorld::addObject("NEXT", {}, {{"M", {}}});
  show();
  ASSERT_TRUE(screen->focusObject("FIRST", std::nullopt, true));
  ASSERT_TRUE(screen->applyFocusedObject(false));
  audio->current = AudioDataManager::State::playing;
  audio->playingDelegate()->didStartPlaying("T-FIRST-M", true, 20);
  drainMainQueue();
  EXPECT_EQ(screen->currentPlayedObjectId(), "FIRST");

  ASSERT_TRUE(screen->focusObject("NEXT", std::nullopt, true));
  EXPECT_FALSE(screen->applyFocusedObject(false));
  EXPECT_EQ(audio->played, QStringList{"T-FIRST-M"});

  // The end of the speak is reported off the main thread, like the audio manager does.
  audio->current = AudioDataManager::State::idle;
  std::thread([&] { audio->playingDelegate()->didFinishPlaying("T-FIRST-M", true); }).join();
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList({"T-FIRST-M", "T-NEXT-M"}));
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "NEXT");
  EXPECT_FALSE(screen->currentPlayedObjectId());
}

TEST_F(CameraViewControllerTest, PlayMoreGoesThroughEverySubSpeakAndWrapsAround) {
  addFrame(TestPictures::frame(11));
  startChain();
  const QString parent = MediaEntryData::parentSoundtrackKey;
  // The more button plays sub speaks that autoplay passes over, too.
  CameraWorld::addObject("SEL", {},
                         {{"M", {}},
                          {"S1", {{parent, "M"}, {MediaEntryData::allowAutoPlayKey, "false"}}},
                          {"S2", {{parent, "M"}}}});
  show();
  screen->focusObject("SEL", std::nullopt, true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  ASSERT_TRUE(screen->moreButton()->isVisible());
  for (int i = 0; i < 3; ++i) screen->moreButton()->click();
  EXPECT_EQ(audio->played, QStringList({"T-SEL-M", "T-SEL-S1", "T-SEL-S2", "T-SEL-S1"}));
  // With autoplay on, the speaks after the one chosen follow by themselves.
  EXPECT_EQ(screen->tryContinueSpeekId(), "M");
}

}  // namespace
