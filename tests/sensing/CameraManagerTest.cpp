/*
 * Drives a camera manager through scripted frame sources and checks what comes out: preview
 * images, frame geometry, focused distance, zoom, pixel format, codes and the access alert. The
 * fixture gives the manager a source, a recording delegate and a clock that reads the fixture's
 * own time, so a sampling interval passes when a test moves that time and not by waiting. Frames
 * go in through the source, which has them handled on the preview queue, or directly through the
 * manager's capture method. A connection still in landscape drops its frame and is turned to
 * portrait, so tests that count deliveries spend a first frame on that. The position manager is a
 * shared instance that supplies each frame's pose, which is why it is installed before every
 * fixture test and removed after it.
 */
#include "sensing/CameraManager.h"

#include "core/AlertQueue.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "support/QtWarningCapture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace camera_manager_test {

namespace {

using namespace std::chrono_literals;

// Keeps what was delivered, in order of arrival. Images can arrive on the preview queue while the
// test reads on the main thread, so writing and reading both take the mutex.
class RecordingPreviewDelegate : public PreviewImageDelegate {
 public:
  struct Call {
    QImage image;
    std::shared_ptr<const CameraViewInfo> pose;
    // Has to be taken inside the callback, because afterwards nothing tells which thread delivered
    // the image.
    std::string threadName;
  };

  void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) override {
    // Linux limits a thread name to 16 bytes with its terminating null, and "Preview Images" needs
    // 15. Zeroed first, so a failed lookup records an empty name instead of stray bytes.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard lock(_mutex);
    _calls.push_back({image, pose, name});
  }

  // Returns a copy, so a test can walk through the calls without holding the mutex while more
  // arrive.
  std::vector<Call> calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
  }

 private:
  mutable std::mutex _mutex;
  std::vector<Call> _calls;
};

QImage frame(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // A QImage built from a size starts with uninitialised pixels; filling it gives every run the
  // same picture.
  image.fill(Qt::gray);
  return image;
}

const QImage portrait = frame(QSize(720, 1280));
const QImage landscape = frame(QSize(1280, 720));

// A manager over a scripted camera, with a clock the test moves and a quiet device position manager.
class CameraManagerTest : public ::testing::Test {
 protected:
  // The script is opened for writing and closed at once, which leaves an empty file. The replay
  // then has no reading to give, and the pose is not moved by a script while a test compares it.
  void SetUp() override {
    QFile script(dir.filePath(QStringLiteral("sensors.jsonl")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    SharedInstance<DevicePositionManager>::replace(
        DevicePositionManager::create(ReplayDeviceSensors::create(script.fileName()), QUuid::createUuid()));
  }

  // Runs before the fixture's members are destroyed, so the position manager is let go while the
  // folder with its script still exists.
  void TearDown() override { SharedInstance<DevicePositionManager>::reset(); }

  // May be called again within a test, as the pixel format test does: each call replaces both
  // source and manager. The settings are taken by value, so later changes must go through the
  // source's own settings.
  void makeManager(ScriptedFrameSource::Settings settings = ScriptedFrameSource::Settings()) {
    source = ScriptedFrameSource::create(std::move(settings));
    // The clock function holds a pointer to the fixture, so the manager must not ask for the time
    // once the fixture is gone.
    manager = CameraManager::create(source, [this] { return now; });
    manager->setPreviewImageDelegate(delegate);
  }

  // Starts the camera and lets the first frame turn the output to portrait.
  void startInPortrait() {
    manager->start();
    manager->captureOutput(landscape);
    // A failed assertion here leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(source->isPortrait());
  }

  size_t delivered() const { return delegate->calls().size(); }

  QTemporaryDir dir;
  // Starts an hour past the clock's epoch, so even against a default time point the first frame is
  // not too early. Declared before the manager, so the fixture gives up its manager before this
  // value goes.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 1h;
  std::shared_ptr<ScriptedFrameSource> source;
  std::shared_ptr<CameraManager> manager;
  std::shared_ptr<RecordingPreviewDelegate> delegate = std::make_shared<RecordingPreviewDelegate>();
};

}  // namespace

// With a null source the getters must answer with defaults: a 1080 x 1920 frame, half of that as
// its centre, and zoom factors of 1. Asking for zoom 3 leaves 1, as no device is there to take it,
// and the empty log shows that a missing camera is not reported as an error.
TEST_F(CameraManagerTest, WithoutACameraTheDefaultsStayAndNothingHappens) {
  LogCapture log;
  manager = CameraManager::create(nullptr, [this] { return now; });
  manager->setPreviewImageDelegate(delegate);
  manager->start();
  manager->setZoomFactor(3);
  manager->captureOutput(portrait);
  manager->stop();

  EXPECT_EQ(manager->lastFrameSize(), QSizeF(1080, 1920));
  EXPECT_EQ(manager->lastFrameCenter(), QPointF(540, 960));
  EXPECT_FALSE(manager->focusedDistance());
  EXPECT_FALSE(manager->videoFieldOfView());
  EXPECT_EQ(manager->videoZoomFactor(), 1.0);
  EXPECT_EQ(manager->zoomFactor(), 1.0);
  EXPECT_EQ(manager->maxZoomFactor(), 1.0);
  EXPECT_EQ(manager->aimRelativeSize(), 1.0);
  EXPECT_EQ(delivered(), 0u);
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(CameraManagerTest, FramesTravelOnThePreviewQueueAndSetTheFrameGeometry) {
  makeManager();
  EXPECT_EQ(manager->lastFrameSize(), QSizeF(1080, 1920));
  EXPECT_EQ(manager->lastFrameCenter(), QPointF(540, 960));
  EXPECT_EQ(manager->videoFieldOfView(), std::optional<double>(60.0));

  manager->start();
  source->push(landscape);
  EXPECT_EQ(delivered(), 0u) << "a landscape connection drops its frame";
  EXPECT_TRUE(source->isPortrait());
  // The same landscape image goes in twice. What decides is the connection, which the first push
  // turned, so the second one arrives as 720 x 1280.
  source->push(landscape);

  const auto calls = delegate->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].image.size(), QSize(720, 1280));
  EXPECT_EQ(calls[0].image.format(), QImage::Format_ARGB32);
  EXPECT_EQ(calls[0].threadName, "Preview Images");
  // Compares pointers: the frame must carry the very pose object the position manager holds, not
  // just an equal one.
  EXPECT_EQ(calls[0].pose, DevicePositionManager::shared()->lastCameraView());
  EXPECT_EQ(manager->lastFrameSize(), QSizeF(720, 1280));
  EXPECT_EQ(manager->lastFrameCenter(), QPointF(360, 640));
}

TEST_F(CameraManagerTest, FramesAreSampledByTheVisibleObjects) {
  struct Case {
    int visibleObjects;
    std::chrono::milliseconds sinceLastFrame;
    bool taken;
  };
  // With no object visible a frame is taken once 1000 ms have passed since the last one taken;
  // with one object 400 ms are enough, and with three 600 ms are. The pairs 390/400 and 999/1000
  // show that the limit itself already counts as enough.
  const std::vector<Case> cases{
      {1, 390ms, false}, {1, 400ms, true}, {3, 600ms, true},
      {0, 400ms, false}, {0, 999ms, false}, {0, 1000ms, true},
  };
  makeManager();
  int visibleObjects = 0;
  manager->setVisibleObjectsCountProvider([&visibleObjects] { return visibleObjects; });
  startInPortrait();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visibleObjects << " visible, " << c.sinceLastFrame.count() << " ms");
    // An hour exceeds every interval in the table, so the next frame is certainly taken and
    // becomes the moment from which the case's own interval counts. Without it, a case would
    // depend on whether the one before took its frame.
    now += 1h;
    manager->captureOutput(portrait);
    // Counted after the reference frame, so the difference covers just the frame under test.
    const size_t before = delivered();
    // The provider reads this variable by reference, so the new count applies from the next frame
    // on.
    visibleObjects = c.visibleObjects;
    now += c.sinceLastFrame;
    manager->captureOutput(portrait);
    EXPECT_EQ(delivered() - before, c.taken ? 1u : 0u);
  }
}

// With the first taken frame at 0 s, the camera stops, ignores a frame at 2 s, starts again and
// takes one at 2.5 s. Had the restart or the ignored frame reset the time, only 500 ms would have
// passed and the frame would be skipped, just as the last one is at 3 s.
TEST_F(CameraManagerTest, StopAndStartKeepTheTimeOfTheLastFrame) {
  LogCapture log;
  makeManager();
  startInPortrait();
  manager->captureOutput(portrait);
  manager->stop();
  // A second stop must do nothing: the log expected below has one "Camera stopped" only.
  manager->stop();
  now += 2s;
  manager->captureOutput(portrait);
  EXPECT_EQ(delivered(), 1u) << "a frame on its way when the camera stops yields nothing";

  manager->start();
  now += 500ms;
  manager->captureOutput(portrait);
  EXPECT_EQ(delivered(), 2u);
  now += 500ms;
  manager->captureOutput(portrait);
  EXPECT_EQ(delivered(), 2u);
  EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Camera started"), QStringLiteral("Camera stopped"),
                                      QStringLiteral("Camera started")}));
}

// The end of the application waits for the frame being handled, whose handler may wait for the main queue.
TEST_F(CameraManagerTest, DrainingWaitsForTheFrameBeingHandledWhileTheMainQueueRuns) {
  // Stays inside a frame until the main queue has run a block. If draining blocked the main thread
  // without running that queue, the two would wait for each other for good.
  class WaitingDelegate : public PreviewImageDelegate {
   public:
    void onPreviewImage(const QImage& /*image*/, const std::shared_ptr<const CameraViewInfo>& /*pose*/) override {
      entered = true;
      MainQueue::sync([] {});
      handled = true;
    }
    std::atomic<bool> entered = false;
    std::atomic<bool> handled = false;
  };
  const auto waiting = std::make_shared<WaitingDelegate>();
  makeManager();
  manager->setPreviewImageDelegate(waiting);
  startInPortrait();
  // Pushed from a thread of its own, because the handler waits for the main queue, which the
  // test's thread serves only once it drains.
  std::thread capture([&] { source->push(portrait); });
  // Uses the real clock, not the fixture's, so that a frame which never arrives ends the loop
  // after ten seconds.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!waiting->entered && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_TRUE(waiting->entered);

  // Stopping comes first, so that a later frame yields nothing and only the one being handled is
  // left to wait for.
  manager->stop();
  manager->drainFrames();
  EXPECT_TRUE(waiting->handled);
  capture.join();
}

// Once the application has ended, the position manager may be gone and the main queue no longer runs what would
// make a new one: the capture queue then does without it.
TEST_F(CameraManagerTest, OnTheCaptureQueueAMissingPositionManagerIsNeverUsed) {
  makeManager();
  SharedInstance<CameraManager>::replace(manager);
  const auto objects = PhysicalObjectsManager::create();
  startInPortrait();
  SharedInstance<DevicePositionManager>::reset();
  std::atomic<bool> done = false;
  // Both calls run away from the main thread, which below throws its queued calls away instead of
  // running them.
  std::thread capture([&] {
    source->push(portrait);
    objects->updateVisibleObjects();
    done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!done && std::chrono::steady_clock::now() < limit) {
    // Drops the calls posted to objects of the main thread, as if its loop had ended. Work on the
    // capture thread that relied on one of them to build a position manager would not get it.
    QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
    std::this_thread::yield();
  }
  capture.join();
  EXPECT_EQ(delivered(), 0u);
  EXPECT_TRUE(objects->visibleObjects().empty());
  // The fixture's teardown resets only the position manager. Left in place, this shared manager
  // would outlive the fixture whose clock it reads.
  SharedInstance<CameraManager>::reset();
}

// A frame being handled on the preview queue holds the manager. When the main thread let go of it meanwhile, the
// manager ends on the main thread all the same, and with it the frame source whose timer runs in the main thread's
// loop: ended on the preview queue, the timer would stay registered there and fire on the freed source.
TEST_F(CameraManagerTest, LetGoOfLastOnThePreviewQueueItEndsOnTheMainThread) {
  // Keeps the preview queue inside a frame until released, so the manager is certainly in use when
  // the test drops its own reference.
  class HoldingDelegate : public PreviewImageDelegate {
   public:
    void onPreviewImage(const QImage& /*image*/, const std::shared_ptr<const CameraViewInfo>& /*pose*/) override {
      entered = true;
      // Blocks while the value is still false and returns at once if it is already true, so a
      // release that comes early is not missed.
      released.wait(false);
    }
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;
  };
  ASSERT_TRUE(portrait.save(dir.filePath(QStringLiteral("frame.png"))));
  auto folder = ImageFolderFrameSource::create(dir.path(), 50, true);
  ASSERT_TRUE(folder);
  // Watches the source without owning it. Together with the move into the manager below, this
  // makes its expiry show that the manager has ended.
  const std::weak_ptr<FrameSource> frames = folder;
  const auto holding = std::make_shared<HoldingDelegate>();
  manager = CameraManager::create(std::move(folder), [this] { return now; });
  manager->setPreviewImageDelegate(holding);
  manager->start();
  ASSERT_TRUE(waitUntil([&] { return holding->entered.load(); }));
  // Qt prints a warning when a timer is stopped from another thread, so an empty list at the end
  // shows that this did not happen.
  const QtWarningCapture warnings;

  // Must come before the release: only then is the reference held for the frame being handled the
  // last one.
  manager.reset();
  holding->released = true;
  // Storing the value alone need not wake a thread blocked in wait; the notification does.
  holding->released.notify_all();
  EXPECT_TRUE(waitUntil([&] { return frames.expired(); }));
  EXPECT_EQ(warnings.lines(), QStringList());
}

TEST(CameraManagerFocusTest, TheFocusedDistanceFollowsTheLensPosition) {
  struct Case {
    double lensPosition;
    double value;
    double min;
    double max;
  };
  // The distance is flat at both ends: 0.0 gives the same as 0.3667, and 1.0 the same as 0.7.
  // Between them the values fit 1 / (11 - 15 x position), so 0.5 gives 1 / 3.5 = 0.2857.
  const std::vector<Case> cases{
      {0.0, 0.1818, 0.0417, 0.4998}, {0.3667, 0.1818, 0.0417, 0.4998}, {0.5, 0.2857, 0.0625, 0.8326},
      {0.7, 2.0, 0.25, 1000.0},      {1.0, 2.0, 0.25, 1000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lensPosition);
    const ApproxNumber distance = CameraManager::focusedDistanceForLensPosition(c.lensPosition);
    EXPECT_NEAR(distance.value, c.value, 1e-3);
    EXPECT_NEAR(distance.min, c.min, 1e-3);
    // The tolerance grows with the maximum: 1 m at 1000 m, but about half a millimetre at 0.4998
    // m.
    EXPECT_NEAR(distance.max, c.max, 1e-3 * c.max);
  }
}

TEST_F(CameraManagerTest, ATakenFrameSetsTheFocusedDistanceWhenTheDeviceTellsItsLens) {
  ScriptedFrameSource::Settings settings;
  settings.lensPosition = 0.5;
  makeManager(settings);
  startInPortrait();
  EXPECT_FALSE(manager->focusedDistance()) << "not from a dropped frame";
  manager->captureOutput(portrait);
  ASSERT_TRUE(manager->focusedDistance());
  EXPECT_NEAR(manager->focusedDistance()->value, 0.2857, 1e-4);

  // Changed on the source itself, because the local settings were copied when the manager was
  // made.
  source->settings.lensPosition.reset();
  // Far enough ahead that the next frame is taken; from a skipped frame, a kept distance would
  // prove nothing.
  now += 1h;
  manager->captureOutput(portrait);
  EXPECT_NEAR(manager->focusedDistance()->value, 0.2857, 1e-4) << "kept while the device does not tell";
}

TEST_F(CameraManagerTest, ZoomIsClampedToTheDeviceRange) {
  ScriptedFrameSource::Settings settings;
  settings.videoMaxZoomFactor = 16;
  settings.videoZoomFactorUpscaleThreshold = 2;
  makeManager(settings);
  EXPECT_EQ(manager->maxZoomFactor(), 4.0);

  struct Case {
    double requested;
    double applied;
  };
  // A device maximum of 16 with an upscale threshold of 2 gives a range of 1 to 4 here, so 0.5 is
  // raised to 1 and 10 is cut to 4.
  for (const auto& c : std::vector<Case>{{0.5, 1.0}, {2.5, 2.5}, {10.0, 4.0}, {4.0, 4.0}}) {
    SCOPED_TRACE(c.requested);
    manager->setZoomFactor(c.requested);
    EXPECT_EQ(source->videoZoomFactor(), c.applied);
    EXPECT_EQ(manager->zoomFactor(), c.applied);
    EXPECT_EQ(manager->aimRelativeSize(), 1.0);
  }
  manager->setDeviceZoomFactor(0.1);
  EXPECT_EQ(manager->videoZoomFactor(), 1.0);
}

TEST_F(CameraManagerTest, AZoomTheDeviceRefusesLeavesItAsItWas) {
  ScriptedFrameSource::Settings settings;
  settings.videoMaxZoomFactor = 8;
  settings.videoZoomFactorUpscaleThreshold = 8;
  // Zoom 3 lies within the limit of 8 set above, so this error alone keeps the factor at 1.
  settings.lockError = QStringLiteral("The camera is in use by another application");
  makeManager(settings);
  LogCapture log;
  manager->setZoomFactor(3);
  EXPECT_EQ(manager->videoZoomFactor(), 1.0);
  EXPECT_TRUE(log.contains(QStringLiteral("The camera is in use by another application")));
}

TEST_F(CameraManagerTest, ThePixelFormatIsTheFirstPreferredOneTheOutputOffers) {
  const quint32 other = 0x34323066;  // '420f'
  struct Case {
    const char* name;
    QList<quint32> offered;
    std::optional<quint32> chosen;
  };
  // The order of preference is 32BGRA, 24BGR, 32RGBA. The first two cases offer their formats in
  // the reverse order, so taking simply the first one offered would fail. With nothing suitable
  // the format stays unset.
  const std::vector<Case> cases{
      {"all", {FrameSource::pixelFormat32RGBA, FrameSource::pixelFormat24BGR, FrameSource::pixelFormat32BGRA},
       FrameSource::pixelFormat32BGRA},
      {"24BGR and 32RGBA", {FrameSource::pixelFormat32RGBA, FrameSource::pixelFormat24BGR},
       FrameSource::pixelFormat24BGR},
      {"only 32RGBA of the listed", {other, FrameSource::pixelFormat32RGBA}, FrameSource::pixelFormat32RGBA},
      {"none of the listed", {other}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFrameSource::Settings settings;
    settings.availableVideoPixelFormats = c.offered;
    makeManager(settings);
    EXPECT_EQ(source->videoPixelFormat(), c.chosen);
  }
}

TEST_F(CameraManagerTest, CodesAreHandedOnFromEveryFrameOnTheMainQueue) {
  makeManager();
  EXPECT_EQ(source->metadataObjectTypes(),
            (QList<MachineReadableCode::Type>{MachineReadableCode::Type::ean13, MachineReadableCode::Type::qr}));
  std::vector<QString> texts;
  // Runs on the main thread, which also reads the texts below, so the vector needs no lock.
  manager->setDetectedCodesHandler([&texts](const std::vector<MachineReadableCode>& codes) {
    EXPECT_TRUE(MainQueue::isMainThread());
    for (const auto& code : codes) texts.push_back(code.text);
  });
  QImage withCode = portrait.copy();
  // The painter is a temporary and finishes at the end of this statement, before the image is
  // pushed.
  QPainter(&withCode).drawImage(QPoint(300, 600), QImage(fixturePath(QStringLiteral("codes/qr-object-id.png"))));

  manager->start();
  // The first push only turns the connection, the second is delivered, and the third comes too
  // early because the clock stands still. Codes are still read from all three.
  source->push(withCode);
  source->push(withCode);
  source->push(withCode);
  // The codes are handed over through the main queue, so they reach the handler only when it runs.
  drainMainQueue();
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(texts, (std::vector<QString>(3, QStringLiteral("OBJ-TEST-0001"))))
      << "codes are read from frames the sampling skips";
}

TEST_F(CameraManagerTest, WithoutAVideoOutputNeitherFramesNorCodesArrive) {
  ScriptedFrameSource::Settings settings;
  settings.canAddVideoOutput = false;
  LogCapture log;
  makeManager(settings);
  manager->start();
  source->push(landscape);
  // A second push, because the first would be dropped by a landscape connection even with a
  // working output.
  source->push(landscape);
  EXPECT_EQ(delivered(), 0u);
  EXPECT_TRUE(source->metadataObjectTypes().isEmpty());
  EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Cannot set capture ov preview frames"),
                                      QStringLiteral("Camera started")}));
}

TEST(CameraManagerAccessTest, RefusingCameraAccessTwiceQueuesOneAlert) {
  const auto manager = CameraManager::create(nullptr);
  manager->cameraAccessAnswered(true);
  // Runs what may have been queued, so that an alert raised by mistake would show up in the check.
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::sequenced().isPending(QStringLiteral("AllowCamera")));

  manager->cameraAccessAnswered(false);
  manager->cameraAccessAnswered(false);
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending(QStringLiteral("AllowCamera")));
  // An alert may still wait in the queue or already be the current one, so both are counted. The
  // sum also relies on the shared queue holding no other alert.
  EXPECT_EQ(AlertQueue::sequenced().count() + (AlertQueue::sequenced().currentId() ? 1 : 0), 1u);
}

TEST(CameraManagerAccessTest, TheCameraAccessAlertLeadsToTheSettings) {
  const auto alert = CameraManager::makeCameraAccessAlert();
  EXPECT_EQ(alert->title(), QStringLiteral("Attention"));
  EXPECT_EQ(alert->message(), QStringLiteral("To recognise objects, allow camera access in the settings."));
  EXPECT_EQ(alert->preferredStyle(), SequencedAlert::Style::alert);
  // Asserted rather than expected, because the lines below index the first action.
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), QStringLiteral("OK"));
  EXPECT_EQ(alert->actions()[0]->style(), SequencedAlert::Action::Style::defaultStyle);
}

}  // namespace camera_manager_test
