#pragma once

#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/Window.h"
#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// A camera screen's world over the real sensing chain: a folder of frames played through the capture session,
// a sensor script for the pose, the screen shown in a window.
class ScriptedCameraFixture : public PhysicalObjectsFixture {
 public:
  // A location line of the sensor script at the fixture's origin.
  static QString locationLine(int t, double horizontalAccuracy) {
    return QStringLiteral(R"({"t": %1, "location": {"latitude": %2, "longitude": %3, "altitude": 180, )"
                          R"("horizontalAccuracy": %4, "verticalAccuracy": 3}})" "\n")
        .arg(t)
        .arg(originLatitude, 0, 'f', 8)
        .arg(originLongitude, 0, 'f', 8)
        .arg(horizontalAccuracy);
  }

  // A precise location, a compass and the phone held upright, all at once.
  static QString uprightAtOrigin() {
    return locationLine(0, 5) +
           R"({"t": 0, "heading": {"trueHeading": 0, "headingAccuracy": 10}})" "\n"
           R"({"t": 0, "attitude": [0, -1, 0, 0, 0, 1, -1, 0, 0]})" "\n";
  }

  // The idle close of both camera screens: a frame searched at the start, then frames left unsearched just
  // before and at 20 s; the screen stays open until the last.
  struct IdleStep {
    const char* name;
    std::chrono::milliseconds sinceStart;
    bool searched;
    bool staysOpen;
  };
  static std::vector<IdleStep> idleSteps() {
    return {{"searched at once", std::chrono::milliseconds(0), true, true},
            {"unsearched 19.999 s later", std::chrono::milliseconds(19999), false, true},
            {"unsearched 20 s later", std::chrono::milliseconds(20000), false, false}};
  }

 protected:
  void SetUp() override { ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("frames"))); }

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
    const QString name = QStringLiteral("frames/%1.png").arg(frameCount++, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(frame.save(home.filePath(name)));
  }

  // The chain is built once the frames are there.
  void startChain(const QString& sensorScript) {
    ASSERT_NO_FATAL_FAILURE(startSensors(sensorScript));
    // Every frame is due: the sampling interval is covered by the clock, not by waiting.
    const auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto source = ImageFolderFrameSource::create(home.filePath(QStringLiteral("frames")), 20, true);
    camera = CameraManager::create(
        source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
    SharedInstance<CameraManager>::replace(camera);
    startManager();
  }

  // The chain over a camera whose frames the test hands over one by one, each of them sampled. The manager is made
  // after the camera, so that it reads the codes in these frames.
  std::shared_ptr<ScriptedFrameSource> startSampledChain(const QString& sensorScript) {
    startSensors(sensorScript);
    const auto source = useSampledCamera();
    startManager();
    return source;
  }

  void startSensors(const QString& sensorScript) {
    QFile script(home.filePath(QStringLiteral("sensors.jsonl")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(sensorScript.toUtf8());
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(positions);
  }

  void startManager() {
    manager = CountingPhysicalObjectsManager::create();
    SharedInstance<PhysicalObjectsManager>::replace(manager);
    // Location reports reach the manager only while somebody follows the near objects.
    manager->setNearObjectsDelegate(nearDelegate);
    sensors->deliverUntil(0);
    drainMainQueue();
  }

  // A camera whose frames the test hands over one by one; the clock decides which of them are sampled.
  std::shared_ptr<ScriptedFrameSource> useScriptedCamera(CameraManager::Clock clock) {
    const auto source = ScriptedFrameSource::create();
    camera = CameraManager::create(source, std::move(clock));
    SharedInstance<CameraManager>::replace(camera);
    return source;
  }

  // Every frame is sampled.
  std::shared_ptr<ScriptedFrameSource> useSampledCamera() {
    const auto ticks = std::make_shared<int>(0);
    return useScriptedCamera(
        [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
  }

  // The first frame of a started camera turns it upright.
  static void turnUpright(ScriptedFrameSource& source) {
    source.push(TestPictures::frame(11));
    drainMainQueue();
  }

  // A frame of the tour with the trained picture 3 at the point (the aim is at 360, 640).
  static QImage pictureAt(cv::Point2d centre) {
    static const auto pictureMat = TestPictures::pictureMatrix(3);
    TestPictures::Placement placement;
    placement.center = centre;
    placement.scale = 0.9;
    return TestPictures::frame(21, &pictureMat, placement);
  }

  std::shared_ptr<CameraManager> camera;
  std::shared_ptr<RecordingNearObjectsDelegate> nearDelegate = std::make_shared<RecordingNearObjectsDelegate>();
  Window window;
  int frameCount = 0;
};
