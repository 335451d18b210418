#include "ui/camera/NewCameraViewController.h"

#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/ui/VideoPreviewView.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/Window.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/VisibleObjectData.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <atomic>

namespace {

QString locationLine(double horizontalAccuracy) {
  return QStringLiteral(R"({"t": 0, "location": {"latitude": %1, "longitude": %2, "altitude": 180, )"
                        R"("horizontalAccuracy": %3, "verticalAccuracy": 3}})")
      .arg(PhysicalObjectsFixture::originLatitude, 0, 'f', 8)
      .arg(PhysicalObjectsFixture::originLongitude, 0, 'f', 8)
      .arg(horizontalAccuracy);
}

// The scan screen over the real sensing chain: a folder of frames played through the capture session, a
// sensor script for the pose, the screen shown in a window.
class NewCameraViewControllerTest : public PhysicalObjectsFixture {
 protected:
  // The chain is built by startChain, once the frames are there.
  void SetUp() override {
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("frames")));
    for (const auto& id : {UserGroupData::noGroupId, groupId}) {
      const auto group = UserGroupServerData::initWithGroupId(id);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
  }

  void TearDown() override {
    window.close();
    SharedInstance<CameraManager>::reset();
    if (camera) {
      camera->stop();
      camera->setPreviewImageDelegate({});
      // A frame still being searched holds the camera manager; it has to end here, on the main thread,
      // with the frame source's timers.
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
    script.write((locationLine(5) + "\n" +
                  R"({"t": 0, "heading": {"trueHeading": 0, "headingAccuracy": 10}})" "\n"
                  R"({"t": 0, "attitude": [0, -1, 0, 0, 0, 1, -1, 0, 0]})" "\n")
                     .toUtf8());
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(positions);
    // Every frame is due: the sampling interval is covered by the clock, not by waiting.
    const auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto source = ImageFolderFrameSource::create(home.filePath(QStringLiteral("frames")), 20, true);
    camera = CameraManager::create(
        source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
    SharedInstance<CameraManager>::replace(camera);
    manager = CountingPhysicalObjectsManager::create();
    SharedInstance<PhysicalObjectsManager>::replace(manager);
    // Location reports reach the manager only while somebody follows the near objects.
    manager->setNearObjectsDelegate(nearDelegate);
    sensors->deliverUntil(0);
    drainMainQueue();
  }

  void show() {
    window.setRootViewController(screen);
    window.show();
  }

  static std::optional<QString> focusedId() {
    const auto& info = MainPreviewManager::shared()->focusedObjectInfo();
    return info ? std::optional(info->objectId) : std::nullopt;
  }

  std::shared_ptr<CameraManager> camera;
  std::shared_ptr<RecordingNearObjectsDelegate> nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
  std::shared_ptr<NewCameraViewController> screen = NewCameraViewController::create();
  Window window;
  int frameCount = 0;
};

TEST_F(NewCameraViewControllerTest, ATrainedPictureInTheAimIsCircledAndFocused) {
  const auto pictureMat = TestPictures::pictureMatrix(3);
  TestPictures::Placement placement;
  placement.center = {360, 640};
  placement.scale = 0.9;
  addFrame(TestPictures::frame(21, &pictureMat, placement));
  addFrame(TestPictures::frame(22, &pictureMat, placement));
  startChain();
  addServerObject("PICTURED", {}, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));

  const LogCapture log;
  show();
  EXPECT_TRUE(camera->isCameraActive());
  ASSERT_TRUE(waitUntil([&] { return focusedId() == "PICTURED"; }, std::chrono::seconds(20)));
  EXPECT_EQ(MainPreviewManager::shared()->focusedObjectInfo()->activatorId, "S1");
  EXPECT_TRUE(log.contains("Start pointing at PICTURED"));

  // The focused picture is circled in white around where it lies in the picture on screen.
  auto* view = screen->previewView();
  ASSERT_TRUE(waitUntil([&] { return !view->shapeLayers()[CameraPreviewLayers::recognized].path.isEmpty(); }));
  const auto circle = view->shapeLayers()[CameraPreviewLayers::recognized].path.boundingRect();
  const auto truth = TestPictures::truthOf(placement);
  const auto centre = view->previewGeometry().pointForFramePoint(truth.position);
  EXPECT_NEAR(circle.center().x(), centre.x(), 2);
  EXPECT_NEAR(circle.center().y(), centre.y(), 2);
  EXPECT_TRUE(view->shapeLayers()[CameraPreviewLayers::objects].path.isEmpty());

  // After a resize the circle follows the picture without waiting for the next sighting.
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    ASSERT_TRUE(waitUntil([&] {
      const auto moved = view->shapeLayers()[CameraPreviewLayers::recognized].path.boundingRect().center();
      const auto expected = view->previewGeometry().pointForFramePoint(truth.position);
      return std::abs(moved.x() - expected.x()) < 2 && std::abs(moved.y() - expected.y()) < 2;
    })) << size.width();
    Screenshots::save(window, "NewCamera", "pointed");
  }

  window.close();
  EXPECT_FALSE(camera->isCameraActive());
}

TEST_F(NewCameraViewControllerTest, AQrCodeInTheAimOpensItsObject) {
  QImage code(QStringLiteral(GUIDE_FIXTURES_DIR "/codes/qr-object-id.png"));
  code = code.scaled(code.size() * 2);
  QImage frame = TestPictures::frame(11).convertToFormat(QImage::Format_RGB32);
  QPainter(&frame).drawImage(QPoint(360, 640) - QPoint(code.width() / 2, code.height() / 2), code);
  addFrame(frame);
  startChain();
  addServerObject("CODED", {}, {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "OBJ-TEST-0001"}}}});
  manager->refreshActivators();

  const LogCapture log;
  show();
  ASSERT_TRUE(waitUntil([&] { return focusedId() == "CODED"; }, std::chrono::seconds(20)));
  EXPECT_EQ(MainPreviewManager::shared()->focusedObjectInfo()->activatorId, "C1");
  EXPECT_TRUE(log.contains("Start pointing at OBJ-TEST-0001"));
}

TEST_F(NewCameraViewControllerTest, TheCreateButtonShowsOnlyWhereAnObjectCanBePlaced) {
  addFrame(TestPictures::frame(11));
  startChain();
  show();
  // Nobody signed in may create.
  EXPECT_FALSE(screen->createButton()->isVisible());
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == AccuracyClass::precise; }));
  signIn();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  EXPECT_TRUE(screen->createButton()->isVisible());
  window.close();
  EXPECT_FALSE(screen->createButton()->isVisible());
}

TEST_F(NewCameraViewControllerTest, ALongPressOnTheCreateButtonMakesAnObjectOfTheNextFrameAndFocusesIt) {
  const auto pictureMat = TestPictures::pictureMatrix(9);
  TestPictures::Placement placement;
  placement.scale = 1.5;
  placement.narrowing = 0;
  addFrame(TestPictures::frame(31, &pictureMat, placement));
  startChain();
  signIn();
  ASSERT_TRUE(waitUntil([&] { return positions->lastCameraView()->headingAccuracy >= 0; }));
  show();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  ASSERT_TRUE(screen->createButton()->isVisible());

  auto* press = screen->createButton()->findChild<LongPressDetector*>();
  ASSERT_NE(press, nullptr);
  // The press is held long enough at once.
  press->timer().setInterval(0);
  QTest::mousePress(screen->createButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return focusedId().has_value(); }, std::chrono::seconds(20)));
  const auto object = WorldLocalData::shared()->findObject(*focusedId());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->activatorIds().size(), 1u);
  QTest::mouseRelease(screen->createButton(), Qt::LeftButton);
}

}  // namespace
