#include "core/CodingContext.h"
#include "platform/app/AppLifecycle.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/VideoPreviewView.h"
#include "server/FakeDataRequest.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/camera/ScriptedCameraFixture.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeWindow.h"
#include "ui/preview/OfflineManagers.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTransform>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

namespace scan_button_test {

namespace {

using namespace std::chrono_literals;

const QString noCameraTitle = QStringLiteral("No camera to scan with");
const QString noCameraMessage = QStringLiteral(
    "The guide finds no camera it can use. Connect a camera, or close the program that is using it, then tap Scan "
    "again.");

// The visitor presses Scan on the home, as the application shows it, over the real sensing chain: the camera's frames
// come from the test, the recogniser searches them for the picture of "T", and the printed code of the fixtures
// ("OBJ-TEST-0001") is a code of "T" too. "T" speaks its text "LIFE" as soon as the home presents it.
class ScanButtonTest : public ScriptedCameraFixture {
 protected:
  void SetUp() override {
    ScriptedCameraFixture::SetUp();
    OfflineManagers::install(server, audio);
    ASSERT_NO_FATAL_FAILURE(publishT());
    ASSERT_NO_FATAL_FAILURE(frames = startSampledChain(uprightAtOrigin()));
    ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
    // Watching the life cycle before the window shows, as the application does.
    lifecycle.start();
    homeWindow.open();
  }

  void TearDown() override {
    homeWindow.close();
    ScriptedCameraFixture::TearDown();
    SharedInstance<AudioDataManager>::reset();
  }

  static void publishT() {
    auto json = PreviewObjects::objectJson(
        "T", {{"Description", "Rembrandt"}}, {{"LIFE", {{"MediaType", "speak"}, {"Language", "en"}}, "T-LIFE"}},
        {{"S1", {{"ActivatorType", "sight"}}}, {"C1", {{"ActivatorType", "code"}, {"ForeignCode", "OBJ-TEST-0001"}}}});
    auto activators = json["activators"].toObject();
    auto sight = activators["S1"].toObject();
    sight["acquisitionData"] = acquisitionAtOrigin();
    activators["S1"] = sight;
    json["activators"] = activators;
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
    ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
    PreviewObjects::writeText("T-LIFE", "Rembrandt painted the night watch.");
  }

  // The scan screens the home opens from here on measure their idleness on the test's clock.
  void useIdleClock() {
    home()->registerSegue(PreviewViewController::cameraSegue, Segue::Kind::presentFullScreen,
                          [this] { return NewCameraViewController::create([this] { return idleClock; }); });
  }

  const std::shared_ptr<PreviewViewController>& home() const { return homeWindow.home; }

  std::shared_ptr<NewCameraViewController> scanScreen() const {
    return std::dynamic_pointer_cast<NewCameraViewController>(home()->presentedViewController());
  }

  void pressScan() {
    home()->scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return scanScreen() && scanScreen()->isVisible(); }));
  }

  bool shows(const QString& objectId) const {
    return home()->objectData() && home()->objectData()->objectId() == objectId;
  }

  // How often the scan screens focused "T", by its picture or its code.
  static qsizetype pointings(const LogCapture& log) {
    return log.lines().count("Start pointing at T") + log.lines().count("Start pointing at OBJ-TEST-0001");
  }

  // The frame pushed and dealt with, the main thread's share included.
  void show(const QImage& frame) {
    frames->push(frame);
    drainMainQueue();
  }

  // A frame with the printed code in the aim.
  static QImage printedCodeInTheAim() {
    QImage frame = TestPictures::frame(11).convertToFormat(QImage::Format_RGB32);
    QImage code(fixturePath(QStringLiteral("codes/qr-object-id.png")));
    code = code.scaled(code.size() * 2);
    QPainter(&frame).drawImage(QPoint(360, 640) - QPoint(code.width() / 2, code.height() / 2), code);
    return frame;
  }

  // A wall with nothing on it.
  static QImage bareWall() { return TestPictures::frame(11); }

  // The scan screen's close button, as the visitor taps it.
  void closeScanScreen() {
    ASSERT_TRUE(scanScreen());
    scanScreen()->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !scanScreen(); }));
  }

  const std::shared_ptr<FakeDataRequest> server = std::make_shared<FakeDataRequest>();
  const std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ScriptedFrameSource> frames;
  AppLifecycle lifecycle;
  HomeWindow homeWindow;
  std::chrono::steady_clock::time_point idleClock;
};

}  // namespace

// The visitor scans "T", the screen closes and the home speaks it; a second later they press Scan again and point at a
// bare wall. What the first opening saw is no scan of the second: the screen stays open and nothing is presented or
// spoken again.
TEST_F(ScanButtonTest, EachOpeningActsOnlyOnWhatItSawItself) {
  struct Case {
    const char* name;
    QImage sighting;
  };
  const std::vector<Case> cases{{"the picture in the aim", pictureAt({360, 640})},
                                {"the printed code in the aim", printedCodeInTheAim()}};
  const LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(pressScan());
    turnUpright(*frames);
    show(c.sighting);
    ASSERT_TRUE(waitUntil([&] { return !scanScreen(); }));
    drainMainQueue();
    ASSERT_TRUE(shows("T"));
    const auto pointed = pointings(log);
    const QStringList played = audio->played;

    clockTime = clockTime.addSecs(1);
    ASSERT_NO_FATAL_FAILURE(pressScan());
    show(bareWall());
    show(bareWall());
    EXPECT_TRUE(scanScreen()) << "the screen stays open";
    EXPECT_EQ(pointings(log), pointed);
    EXPECT_EQ(audio->played, played) << "nothing is spoken again";
    ASSERT_NO_FATAL_FAILURE(closeScanScreen());
  }
}

// Searched frames that find what was there before are no sign of life: the screen closes on the first sampled frame 20 s
// after what is visible last changed (here a picture coming into view beside the aim, which focuses nothing), and
// stays open until then.
TEST_F(ScanButtonTest, TheScanScreenClosesTwentySecondsAfterWhatIsVisibleLastChanged) {
  struct Step {
    const char* name;
    std::chrono::milliseconds sinceOpening;
    QImage frame;
    bool staysOpen;
  };
  const QImage pictureBeside = pictureAt({360, 1000});
  const std::vector<Step> steps{{"a bare wall at once", 0ms, bareWall(), true},
                                {"a picture comes into view beside the aim", 10s, pictureBeside, true},
                                {"the picture as it was", 19999ms, pictureBeside, true},
                                {"the picture as it was, 19.999 s after it came", 29999ms, pictureBeside, true},
                                {"the picture as it was, 20 s after it came", 30s, pictureBeside, false}};
  const LogCapture log;
  useIdleClock();
  ASSERT_NO_FATAL_FAILURE(pressScan());
  turnUpright(*frames);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    idleClock = std::chrono::steady_clock::time_point{} + step.sinceOpening;
    show(step.frame);
    if (step.staysOpen)
      EXPECT_TRUE(scanScreen());
    else
      EXPECT_TRUE(waitUntil([&] { return !scanScreen(); }));
  }
  EXPECT_FALSE(camera->isCameraActive());
  EXPECT_EQ(pointings(log), 0) << "the picture beside the aim was never pointed at";
}

// Minimised, or with its window hidden, the guide is in the background: the open scan screen's camera stops, and what
// passes in front of it is neither recognised nor presented. On screen again, the camera takes up where it left off.
TEST_F(ScanButtonTest, TheCameraFilmsOnlyWhileTheGuideIsOnScreen) {
  struct Case {
    const char* name;
    std::function<void(QWidget&)> leave;
    std::function<void(QWidget&)> comeBack;
  };
  const std::vector<Case> cases{
      {"minimised", [](QWidget& guide) { guide.showMinimized(); }, [](QWidget& guide) { guide.showNormal(); }},
      {"hidden", [](QWidget& guide) { guide.hide(); }, [](QWidget& guide) { guide.show(); }}};
  const LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(pressScan());
    turnUpright(*frames);
    ASSERT_TRUE(camera->isCameraActive());

    const auto pointed = pointings(log);
    const QStringList played = audio->played;

    c.leave(homeWindow.window);
    drainMainQueue();
    ASSERT_TRUE(lifecycle.isInBackground());
    EXPECT_FALSE(camera->isCameraActive());
    show(pictureAt({360, 640}));
    show(printedCodeInTheAim());
    EXPECT_EQ(pointings(log), pointed) << "nothing recognised";
    EXPECT_EQ(audio->played, played) << "nothing spoken";
    EXPECT_TRUE(scanScreen()) << "the screen waits for the guide to come back";

    c.comeBack(homeWindow.window);
    drainMainQueue();
    ASSERT_FALSE(lifecycle.isInBackground());
    EXPECT_TRUE(camera->isCameraActive());
    show(pictureAt({360, 640}));
    EXPECT_TRUE(waitUntil([&] { return !scanScreen(); })) << "the picture is found";
    EXPECT_EQ(pointings(log), pointed + 1);
    EXPECT_TRUE(waitUntil([&] { return shows("T"); }));
  }
}

// The camera screen under the History films only while the guide is on screen too: started by the visitor, its camera
// stops when the guide leaves the screen and runs again when it is back; not started, it stays off.
TEST_F(ScanButtonTest, TheHistorysCameraScreenFilmsOnlyWhileTheGuideIsOnScreen) {
  const auto stack = homeWindow.pressHistory();
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(waitUntil([&] { return stack->isVisible(); }));
  stack->navigationBar()->backButton()->click();
  const auto cameraScreen = std::dynamic_pointer_cast<CameraViewController>(stack->viewControllers().front());
  ASSERT_NE(cameraScreen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == cameraScreen && cameraScreen->isVisible(); }));
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started ? "the visitor started the camera" : "the camera was never started");
    if (started) cameraScreen->startCameraButton()->click();
    ASSERT_EQ(camera->isCameraActive(), started);

    homeWindow.window.showMinimized();
    drainMainQueue();
    ASSERT_TRUE(lifecycle.isInBackground());
    EXPECT_FALSE(camera->isCameraActive());

    homeWindow.window.showNormal();
    drainMainQueue();
    ASSERT_FALSE(lifecycle.isInBackground());
    EXPECT_EQ(camera->isCameraActive(), started);
    if (started) cameraScreen->stopCameraButton()->click();
  }
}

// Without a camera, or with one that fails, the screen says what is missing and what to do over the black picture, in
// place of an aim that would promise a search; nothing samples a frame, so its own time closes it after 20 s.
TEST_F(ScanButtonTest, WithoutAUsableCameraTheScanScreenSaysSoAndClosesWhenIdle) {
  struct Case {
    const char* name;
    bool hasCamera;
  };
  useIdleClock();
  // The visitor may make objects here: the create button stands under a working camera.
  signIn();
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == PhysicalObjectsManager::AccuracyClass::precise; }));
  for (const auto& c : {Case{"no camera", false}, Case{"a camera that another program takes over", true}}) {
    SCOPED_TRACE(c.name);
    idleClock = {};
    SharedInstance<CameraManager>::replace(c.hasCamera ? camera : CameraManager::create(nullptr));
    ASSERT_NO_FATAL_FAILURE(pressScan());
    if (c.hasCamera) {
      ASSERT_TRUE(scanScreen()->createButton()->isVisible());
      frames->fail();
    }
    ASSERT_TRUE(waitUntil([&] { return ShownText::inSight(*scanScreen()->view()).contains(noCameraMessage); }));
    EXPECT_FALSE(scanScreen()->createButton()->isVisible()) << "no frame will come to make an object of";
    QWidget& screen = *scanScreen()->view();
    EXPECT_TRUE(ShownText::inSight(screen).contains(noCameraTitle));
    EXPECT_TRUE(ShownText::cuts(screen).isEmpty()) << ShownText::cuts(screen).join('\n').toStdString();
    // The picture, the title and the message, each over the black where the camera's picture would be.
    const QImage shown = homeWindow.window.grab().toImage();
    for (QLabel* label : scanScreen()->noCameraView()->findChildren<QLabel*>()) {
      EXPECT_GE(Contrast::inArea(shown, QRect(label->mapTo(&homeWindow.window, QPoint()), label->size())), 4.5)
          << label->text().toStdString();
    }
    const auto& layers = scanScreen()->previewView()->shapeLayers();
    EXPECT_TRUE(layers[CameraPreviewLayers::aim].hidden);
    EXPECT_TRUE(layers[CameraPreviewLayers::aimBlack].hidden);
    Screenshots::saveAtPhoneSizes(homeWindow.window, "ScanScreen", "no-camera");

    idleClock = std::chrono::steady_clock::time_point{} + 19999ms;
    QTest::qWait(200);
    EXPECT_TRUE(scanScreen()) << "open until 20 s have passed";
    idleClock = std::chrono::steady_clock::time_point{} + 20s;
    EXPECT_TRUE(waitUntil([&] { return !scanScreen(); }));
  }
}

// A desktop's camera films upright: its landscape frame is shown upright, cut to the portrait picture, and the
// picture in it is found. A camera declared turned (a phone's sensor, a configured rotation) is turned back as before.
TEST_F(ScanButtonTest, AnUprightCameraIsShownAndSearchedUpright) {
  // The scene: the picture of "T" in the middle, a red band along its top edge.
  const auto markTop = [](QImage frame) {
    frame = frame.convertToFormat(QImage::Format_RGB32);
    QPainter(&frame).fillRect(QRect(0, 0, frame.width(), 24), Qt::red);
    return frame;
  };
  const auto uprightLandscape = [&] {
    static const auto pictureMat = TestPictures::pictureMatrix(3);
    cv::Mat grey = TestPictures::shapes(21, {1280, 720}, 250);
    cv::GaussianBlur(grey, grey, {5, 5}, 0);
    TestPictures::Placement placement;
    placement.center = {640, 360};
    placement.scale = 0.6;
    cv::warpPerspective(pictureMat, grey, placement.homography(), grey.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    return markTop(TestPictures::imageFromGrey(grey));
  };
  // A phone's sensor holds the portrait scene a quarter turned: its top at the sensor's left edge.
  const auto sensorLandscape = [&] { return markTop(pictureAt({360, 640})).transformed(QTransform().rotate(-90)); };
  struct Case {
    const char* name;
    int rotation;
    QImage frame;
  };
  const std::vector<Case> cases{{"an upright camera's landscape frame", FrameSource::uprightRotation, uprightLandscape()},
                                {"a phone's sensor, turned a quarter", 90, sensorLandscape()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.frame.size(), QSize(1280, 720));
    frames->settings.rotation = c.rotation;
    ASSERT_NO_FATAL_FAILURE(pressScan());
    const auto screen = scanScreen();
    turnUpright(*frames);
    show(c.frame);
    EXPECT_TRUE(waitUntil([&] { return !scanScreen(); })) << "the picture is found";
    EXPECT_TRUE(waitUntil([&] { return shows("T"); }));
    // The picture shows the frame a moment after the search has it.
    const auto shown = [&] { return screen->previewView()->frame(); };
    EXPECT_TRUE(waitUntil([&] { return shown().size() == FrameSource::portraitFrameSize && shown().pixelColor(360, 5) == Qt::red; }))
        << "the top stays at the top";
    EXPECT_NE(shown().pixelColor(715, 640), QColor(Qt::red));
  }
}

}  // namespace scan_button_test
