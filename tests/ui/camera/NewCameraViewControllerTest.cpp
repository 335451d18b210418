#include "ui/camera/NewCameraViewController.h"

#include "core/FileSystemManager.h"
#include "platform/capture/CodeReader.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "playback/PreviewFixture.h"
#include "sensing/DeviceProximityDelegate.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/VisibleObjectData.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/ScriptedCameraFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace new_camera_view_controller_test {

namespace {

class IgnoredProximity : public DeviceProximityDelegate {
 public:
  void onProximityOn() override {}
  void onProximityOff() override {}
};

// The scan screen over the real sensing chain.
class NewCameraViewControllerTest : public ScriptedCameraFixture {
 protected:
  void SetUp() override {
    ScriptedCameraFixture::SetUp();
    for (const auto& id : {UserGroupData::noGroupId, groupId}) {
      const auto group = UserGroupServerData::initWithGroupId(id);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
  }

  void startChain() { ScriptedCameraFixture::startChain(uprightAtOrigin()); }

  void show() {
    window.setRootViewController(screen);
    window.show();
  }

  static std::optional<QString> focusedId() {
    const auto& info = MainPreviewManager::shared()->focusedObjectInfo();
    return info ? std::optional(info->objectId) : std::nullopt;
  }

  // The object "PICTURED" whose trained picture the recogniser searches for, shown without asking.
  void trainPicturedObject() {
    addServerObject("PICTURED", {}, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
    ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
    ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
    (*WorldServerData::shared()->groups())[groupId]->setTagValue(UserGroupData::subscribeQuietKey, "true");
    MainPreviewManager::shared()->setDelegate(presentations);
  }

  // The screen as the home presents it, on a clock the test sets for its idleness.
  void presentWithIdleClock() {
    screen = NewCameraViewController::create([this] { return idleClock; });
    window.setRootViewController(presenter);
    window.show();
    presenter->present(screen, ViewController::Presentation::fullScreen, false);
    drainMainQueue();
  }

  // The text on screen that says how the create button is used, if one is shown.
  QLabel* createHint() const {
    for (QLabel* label : screen->view()->findChildren<QLabel*>())
      if (label->isVisible() && label->text().startsWith("Hold")) return label;
    return nullptr;
  }

  static int localObjectCount() {
    int count = 0;
    WorldLocalData::shared()->forEachObject(true, [&](const auto&, bool&) { ++count; });
    return count;
  }

  std::shared_ptr<NewCameraViewController> screen = NewCameraViewController::create();
  std::shared_ptr<RecordingPreviewDelegate> presentations = std::make_shared<RecordingPreviewDelegate>();
  std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
  std::chrono::steady_clock::time_point idleClock;
};

// A recorder whose state the test sets.
class RecorderState : public AudioDataManager {
 public:
  State state() const override { return current; }
  std::atomic<State> current = State::idle;
};

// The home shows the pointed object at once (its group's content is shown without asking); its circle stays
// white after the focus has become the presented object.
TEST_F(NewCameraViewControllerTest, ATrainedPictureInTheAimIsCircledAndShownAtHome) {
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
  (*WorldServerData::shared()->groups())[groupId]->setTagValue(UserGroupData::subscribeQuietKey, "true");
  const auto homeScreen = std::make_shared<RecordingPreviewDelegate>();
  MainPreviewManager::shared()->setDelegate(homeScreen);

  const LogCapture log;
  show();
  EXPECT_TRUE(camera->isCameraActive());
  ASSERT_TRUE(waitUntil([&] { return homeScreen->presentedIds() == QStringList{"PICTURED"}; }, std::chrono::seconds(20)));
  EXPECT_EQ(MainPreviewManager::shared()->presentedObjectInfo()->activatorId, "S1");
  EXPECT_FALSE(focusedId());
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

TEST_F(NewCameraViewControllerTest, EveryCapturedFrameIsShownWhileRecognitionTakesOnlyTheSampledOnes) {
  // The clock stands still: once a frame was sampled, no further frame is due for recognition.
  const auto source = useScriptedCamera([] { return std::chrono::steady_clock::time_point{}; });
  show();
  for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)}) {
    QImage frame(FrameSource::portraitFrameSize, QImage::Format_RGB32);
    frame.fill(colour);
    source->push(frame);
    ASSERT_TRUE(waitUntil([&] {
      const QImage& shown = screen->previewView()->frame();
      return !shown.isNull() && shown.pixelColor(360, 640) == colour;
    })) << colour.name().toStdString();
  }
}

// The audio manager belongs to the main thread: a frame asks whether one records, and makes none.
TEST_F(NewCameraViewControllerTest, AFrameNeverMakesTheAudioManagerOnTheCaptureQueue) {
  ASSERT_FALSE(SharedInstance<AudioDataManager>::existing());
  const auto ticks = std::make_shared<int>(0);
  const auto source =
      useScriptedCamera([ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
  show();
  // The first frame turns the camera upright, the second is searched.
  source->push(TestPictures::frame(11));
  source->push(TestPictures::frame(11));
  ASSERT_EQ(camera->lastFrameSize(), QSizeF(FrameSource::portraitFrameSize));
  EXPECT_FALSE(SharedInstance<AudioDataManager>::existing());
}

TEST_F(NewCameraViewControllerTest, AQrCodeInTheAimOpensItsObject) {
  QImage code(fixturePath(QStringLiteral("codes/qr-object-id.png")));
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
  EXPECT_EQ(createHint(), nullptr);
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == AccuracyClass::precise; }));
  signIn();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  EXPECT_TRUE(screen->createButton()->isVisible());
  // A tap does nothing; the hint under the button says to hold it.
  ASSERT_NE(createHint(), nullptr);
  EXPECT_GE(createHint()->y(), screen->createButton()->geometry().bottom());
  Screenshots::saveAtPhoneSizes(window, "NewCamera", "create-button");
  window.close();
  EXPECT_FALSE(screen->createButton()->isVisible());
  EXPECT_EQ(createHint(), nullptr);
}

TEST_F(NewCameraViewControllerTest, ALongPressOnTheCreateButtonMakesAnObjectOfTheNextFrameAndOpensItsEditor) {
  const auto pictureMat = TestPictures::pictureMatrix(9);
  TestPictures::Placement placement;
  placement.scale = 1.5;
  placement.narrowing = 0;
  addFrame(TestPictures::frame(31, &pictureMat, placement));
  startChain();
  signIn();
  const auto homeScreen = std::make_shared<RecordingPreviewDelegate>();
  MainPreviewManager::shared()->setDelegate(homeScreen);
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
  EXPECT_TRUE(waitUntil([&] { return homeScreen->editedObjectIds == QStringList{*focusedId()}; }));
}

TEST_F(NewCameraViewControllerTest, TheRightToCreateIsCheckedAtThePressAndAgainAtTheFrame) {
  addFrame(TestPictures::frame(31));
  startChain();
  show();
  const int objects = localObjectCount();
  const LogCapture log;
  screen->requestObjectFromNextFrame();
  EXPECT_TRUE(log.contains("Object creation is not allowed"));

  // Allowed at the press, no longer when the frame comes.
  signIn();
  screen->requestObjectFromNextFrame();
  SettingsManager::shared()->setObjectCreationEnabled(false);
  const int lines = log.lines().size();
  ASSERT_TRUE(waitUntil([&] { return log.lines().mid(lines).contains("Object creation is not allowed"); },
                        std::chrono::seconds(10)));
  drainMainQueue();
  EXPECT_EQ(localObjectCount(), objects);
}

TEST_F(NewCameraViewControllerTest, CtrlShiftSKeepsTheNextFrameForADeveloper) {
  addFrame(TestPictures::frame(11));
  startChain();
  SettingsManager::shared()->setDeveloperMode(true);
  SettingsManager::shared()->userData()->setGeneralRights(UserData::RightData({QStringLiteral("developer")}));
  show();
  const QDir temp(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::temp));
  ASSERT_TRUE(temp.entryList({"*.test.jpg"}, QDir::Files).isEmpty());
  QApplication::setActiveWindow(screen->view()->window());
  screen->view()->setFocus();
  QTest::keyClick(screen->view(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(waitUntil([&] { return temp.entryList({"*.test.jpg"}, QDir::Files).size() == 1; }));
  EXPECT_FALSE(QImage(temp.filePath(temp.entryList({"*.test.jpg"}, QDir::Files).first())).isNull());
}

// Presented by the home, as the scan button does; leaving it stops the camera and the proximity sensor.
TEST_F(NewCameraViewControllerTest, ADownwardSwipeClosesTheScreen) {
  struct Case {
    QPoint moved;
    bool closes;
  };
  addFrame(TestPictures::frame(11));
  startChain();
  const auto proximity = std::make_shared<IgnoredProximity>();
  positions->setProximityDelegate(proximity);
  ASSERT_TRUE(sensors->isProximityMonitoringEnabled());
  const auto homeScreen = std::make_shared<ViewController>();
  window.setRootViewController(homeScreen);
  window.show();
  homeScreen->present(screen, ViewController::Presentation::fullScreen, false);
  ASSERT_TRUE(camera->isCameraActive());
  QWidget* view = screen->view();
  for (const Case& c : {Case{{-60, 10}, false}, Case{{10, -80}, false}, Case{{5, 80}, true}}) {
    const QPoint start(view->width() / 2 + 40, view->height() / 3);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + c.moved);
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + c.moved);
    // The swipe is told at the release; only the closing itself takes its time.
    if (c.closes)
      EXPECT_TRUE(waitUntil([&] { return !homeScreen->presentedViewController(); }));
    else
      EXPECT_EQ(homeScreen->presentedViewController(), screen) << c.moved.x() << "," << c.moved.y();
  }
  EXPECT_FALSE(camera->isCameraActive());
  EXPECT_FALSE(sensors->isProximityMonitoringEnabled());
}

// Opened from an object's activators, the screen makes the next frame a trained picture of that object,
// closes, and hands the picture on; the recogniser finds it further on the demo tour at once.
TEST_F(NewCameraViewControllerTest, APictureForAnObjectBecomesItsActivatorAndIsFoundFurtherOnTheTour) {
  const auto tourFrame = [](int number) {
    return QImage(sourcePath(QStringLiteral("demo/tour/frames/%1.jpg").arg(number, 4, 10, QLatin1Char('0'))));
  };
  addFrame(tourFrame(22));
  startChain();
  signIn();
  SettingsManager::shared()->userData()->setGroupRights(
      {{groupId, UserData::RightData({QStringLiteral("create"), QStringLiteral("extend")})}});
  const auto object = ObjectLocalData::create();
  object->setTagValue(TaggableData::creatorIdKey, userId);
  object->setTagValue(ObjectData::userGroupIdTag, groupId);
  WorldLocalData::shared()->addObject(object);
  std::shared_ptr<ActivatorData> taken;
  screen->setPictureTarget(object->objectId(), [&](const std::shared_ptr<ActivatorData>& activator) { taken = activator; });
  const auto opener = std::make_shared<ViewController>();
  window.setRootViewController(opener);
  window.show();
  opener->present(screen, ViewController::Presentation::fullScreen, false);
  drainMainQueue();
  const int objects = localObjectCount();

  screen->requestObjectFromNextFrame();
  ASSERT_TRUE(waitUntil([&] { return taken != nullptr; }, std::chrono::seconds(20)));
  EXPECT_EQ(object->findActivator(taken->activatorId()), taken);
  EXPECT_EQ(taken->activatorType(), ActivatorData::ActivatorType::sight);
  EXPECT_EQ(localObjectCount(), objects) << "no new object";
  EXPECT_FALSE(opener->presentedViewController()) << "the screen closed";
  EXPECT_EQ(ModelImageDetector::detectFrame(tourFrame(25)), taken->activatorId());
}

// Opened to read a code for an object's activators, the screen hands on the code of the next frame and closes.
TEST_F(NewCameraViewControllerTest, ACodeForAnObjectIsReadFromTheNextFrame) {
  // The lantern's printed card held up in front of the camera.
  const QImage card(sourcePath(QStringLiteral("demo/codes/lantern.png")));
  const auto expected = CodeReader().read(card);
  ASSERT_FALSE(expected.empty());
  QImage frame(TestPictures::frameWidth, TestPictures::frameHeight, QImage::Format_RGB32);
  frame.fill(Qt::white);
  QPainter painter(&frame);
  painter.drawImage((frame.width() - card.width()) / 2, (frame.height() - card.height()) / 2, card);
  painter.end();
  addFrame(frame);
  startChain();
  std::optional<QString> read;
  screen->setCodeTarget([&](const QString& code) { read = code; });
  const auto opener = std::make_shared<ViewController>();
  window.setRootViewController(opener);
  window.show();
  opener->present(screen, ViewController::Presentation::fullScreen, false);
  drainMainQueue();
  screen->requestObjectFromNextFrame();
  ASSERT_TRUE(waitUntil([&] { return read.has_value(); }, std::chrono::seconds(20)));
  EXPECT_EQ(*read, expected.front().text);
  EXPECT_FALSE(opener->presentedViewController()) << "the screen closed";
}

// The pointed object is focused when the aim comes to it, not again while the aim stays, and again once the
// aim has left it and come back.
TEST_F(NewCameraViewControllerTest, APointedObjectIsFocusedOnceAndAgainAfterPointingAway) {
  startChain();
  ASSERT_NO_FATAL_FAILURE(trainPicturedObject());
  const auto source = useSampledCamera();
  const LogCapture log;
  show();
  turnUpright(*source);
  struct Step {
    const char* name;
    cv::Point2d picture;
    int focuses;
  };
  const std::vector<Step> steps{{"in the aim", {360, 640}, 1},
                                {"still in the aim", {360, 640}, 1},
                                {"beside the aim", {360, 1000}, 1},
                                {"back in the aim", {360, 640}, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    source->push(pictureAt(step.picture));
    drainMainQueue();
    // The line is printed with each focus.
    EXPECT_EQ(log.lines().count("Start pointing at PICTURED"), step.focuses);
  }
  EXPECT_EQ(presentations->presentedIds(), QStringList{"PICTURED"});
}

// While the user records, frames are not searched, and their arrival does not count the camera idle either.
TEST_F(NewCameraViewControllerTest, FramesAreNotSearchedWhileRecording) {
  startChain();
  ASSERT_NO_FATAL_FAILURE(trainPicturedObject());
  const auto recorder = std::make_shared<RecorderState>();
  SharedInstance<AudioDataManager>::replace(recorder);
  const auto source = useSampledCamera();
  presentWithIdleClock();
  turnUpright(*source);
  recorder->current = AudioDataManager::State::recording;
  for (int frame = 0; frame < 2; ++frame) {
    idleClock += std::chrono::seconds(15);
    source->push(pictureAt({360, 640}));
    drainMainQueue();
  }
  EXPECT_TRUE(presentations->presentedIds().isEmpty()) << "nothing searched";
  EXPECT_EQ(presenter->presentedViewController(), screen) << "not closed for idleness";

  recorder->current = AudioDataManager::State::idle;
  idleClock = {};
  source->push(pictureAt({360, 640}));
  drainMainQueue();
  EXPECT_EQ(presentations->presentedIds(), QStringList{"PICTURED"}) << "searched once the recording is over";
}

// The screen closes on the first sampled frame 20 s (or more) after the camera started, with nothing visible changing
// meanwhile, whether its frames were searched or another screen's search kept them from it.
TEST_F(NewCameraViewControllerTest, TwentySecondsWithoutALookAtTheVisibleObjectsCloseTheScreen) {
  startChain();
  const auto source = useSampledCamera();
  presentWithIdleClock();
  ASSERT_TRUE(camera->isCameraActive());
  turnUpright(*source);
  for (const auto& step : idleSteps()) {
    SCOPED_TRACE(step.name);
    idleClock = std::chrono::steady_clock::time_point{} + step.sinceStart;
    // Another screen searching a frame of its own keeps this one from searching.
    manager->setLastFrameImage(step.searched ? std::nullopt : std::optional(TestPictures::frame(11)));
    source->push(TestPictures::frame(11));
    drainMainQueue();
    // Closing takes the time of its animation.
    if (step.staysOpen)
      EXPECT_EQ(presenter->presentedViewController(), screen);
    else
      EXPECT_TRUE(waitUntil([&] { return !presenter->presentedViewController(); }));
  }
  manager->setLastFrameImage(std::nullopt);
  EXPECT_FALSE(camera->isCameraActive());
}

}  // namespace

}  // namespace new_camera_view_controller_test
