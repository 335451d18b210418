#include "ui/camera/CameraViewController.h"

#include "core/AppUtilities.h"
#include "core/Localization.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/IdleTimer.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "server/DownloadsManager.h"
#include "server/DownloadsManagerDelegate.h"
#include "settings/SettingsManager.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraStatusDisplay.h"
#include "ui/camera/CameraWorld.h"
#include "ui/camera/ScriptedCameraFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <thread>

namespace camera_view_controller_test {

namespace {

// Records what is handed to playback; nothing is heard and playback never ends by itself.
class RecordingAudio : public AudioDataManager {
 public:
  State state() const override { return current; }
  // Answers true but leaves the state as it was, so after a play the manager still counts as idle.
  // A test that needs a speak to be heard sets the state to playing and calls didStartPlaying()
  // itself.
  bool play(const QString& name, bool /*isUtterance*/, const QString& /*languageId*/, bool headsetOnly) override {
    played << name;
    // Grows together with the list of names, so the last entries of both lists describe the same
    // call.
    earpiece << headsetOnly;
    return true;
  }
  // Counts even when nothing plays, so tests compare the count with an earlier value instead of
  // expecting an exact number.
  void stop() override { ++stops; }

  // Set directly by the tests. It is atomic so that a read from another thread while a test
  // changes it stays well defined.
  std::atomic<State> current = State::idle;
  QStringList played;
  QList<bool> earpiece;
  int stops = 0;
};

// Like the audio manager, a stop ends what plays and says so at once; what starts then plays.
class ReportingAudio : public RecordingAudio {
 public:
  bool play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly) override {
    // The name has to be recorded before the state changes, because stop() takes the last recorded
    // name for its report whenever the state is playing.
    RecordingAudio::play(name, isUtterance, languageId, headsetOnly);
    current = State::playing;
    return true;
  }
  void stop() override {
    RecordingAudio::stop();
    // Without this a stop while idle would report an end that never happened, and on an empty list
    // there would be no last name to report.
    if (current != State::playing) return;
    // The state changes before the report goes out, so a delegate that asks for it meanwhile sees
    // idle, and a further stop from inside the report returns at once instead of reporting again.
    current = State::idle;
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying(played.last(), false);
  }
};

// Reads the opacity from the widget's graphics effect. A widget without an effect, or with one of
// another kind, gives a null cast and counts as fully opaque.
double opacity(const QWidget* widget) {
  const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

// Renders the icon at 8 by 8 and takes the pixel at 4, 4. One pixel speaks for the whole icon only
// when its picture has a single colour, as the plain red avatar in the action bar test has.
QColor iconColour(const QIcon& icon) { return icon.pixmap(8, 8).toImage().pixelColor(4, 4); }

// Looks expected texts up in the same table under their keys, so the expectations hold no wording
// of their own.
QString homeViewText(const QString& key) { return localizedString(key, QStringLiteral("HomeView")); }

// Passes the visible objects on to the screen and counts the frames searched for them.
class SearchCounter : public VisibleObjectsDelegate {
 public:
  explicit SearchCounter(std::weak_ptr<VisibleObjectsDelegate> screen) : _screen(std::move(screen)) {}
  void visibleObjectsChanged(const std::map<QString, std::shared_ptr<VisibleObjectData>>& visibleObjects) override {
    // Counted before the result is passed on, so the number can be up while the screen has not yet
    // dealt with that frame. It also counts when the receiver is gone.
    ++searched;
    if (const auto screen = _screen.lock()) screen->visibleObjectsChanged(visibleObjects);
  }
  // Atomic because a waiting test reads it while another thread may be counting.
  std::atomic<int> searched = 0;

 private:
  // Held weakly, so the counter does not keep the receiver alive.
  std::weak_ptr<VisibleObjectsDelegate> _screen;
};

// A precise location and compass at once; 10 s later the location blurs to a few kilometres.
QString sensorScript() {
  return ScriptedCameraFixture::uprightAtOrigin() + ScriptedCameraFixture::locationLine(10, 5000);
}

// The camera screen over the real sensing chain.
class CameraViewControllerTest : public ScriptedCameraFixture {
 protected:
  // The screen member already exists when this runs, since members are built with the fixture. It
  // therefore was created before the recording audio became the shared instance, and works only as
  // long as the screen fetches the audio manager later than in its creation.
  void SetUp() override {
    ScriptedCameraFixture::SetUp();
    CameraWorld::prepare();
    const auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    group->setTagValue(UserGroupData::subscribeQuietKey, QStringLiteral("true"));
    WorldServerData::shared()->groups()->insert(group);
    // Has to come before a test shows the screen or focuses anything, or the plays would not reach
    // the recorder.
    SharedInstance<AudioDataManager>::replace(audio);
  }

  // Hides the base method that takes a script. A test with sensor lines of its own calls the base
  // method by its full name, as the one about the earpiece does.
  void startChain() { ScriptedCameraFixture::startChain(sensorScript()); }

  // The camera started and circling a trained picture of the object "PICTURED" (activator "S1").
  void showRecognisedPicture(const QJsonObject& tags = {}) {
    // Frames are queued before the chain starts, and the object and its picture follow once it
    // runs. A failed ASSERT leaves only this helper, not the test that called it, so the test
    // carries on with whatever was reached.
    const auto pictureMat = TestPictures::pictureMatrix(3);
    TestPictures::Placement placement;
    placement.center = {300, 560};
    placement.scale = 0.9;
    addFrame(TestPictures::frame(21, &pictureMat, placement));
    // Both frames show the picture in the same place, so the circle belongs at one spot whichever
    // of them was searched.
    addFrame(TestPictures::frame(22, &pictureMat, placement));
    startChain();
    addServerObject("PICTURED", tags, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
    // The picture is saved under the path that belongs to activator S1. Only then does the wait
    // for S1 among the recognisable activators make sense, and only after that wait is the camera
    // started.
    ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
    ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
    show();
    screen->startCameraButton()->click();
    // The wait lasts while frames are searched, however slowly a busy machine searches them; a few searched
    // frames without the picture circled are a failure.
    searches = std::make_shared<SearchCounter>(manager->visibleObjectsDelegate());
    // The counter takes the place of the delegate that was in force after the start and hands
    // every result on to it, so circles are still drawn while the frames are counted.
    manager->setVisibleObjectsDelegate(searches);
    // The result is ignored on purpose: the wait ends on a circle or on the fifth searched frame,
    // and the ASSERT below tells the two apart.
    waitUntil([&] { return !layer(CameraPreviewLayers::objects).isEmpty() || searches->searched >= 5; },
              std::chrono::minutes(5));
    // The fifth search is counted before its result is passed on, so its circle may still be
    // waiting in the queue when the wait ends.
    drainMainQueue();
    ASSERT_FALSE(layer(CameraPreviewLayers::objects).isEmpty()) << searches->searched << " frames searched";
  }

  // A speak in English with its text, on the object's local copy; answers its id.
  static QString addMainSpeak(const QString& objectId, const QString& textFileId,
                              const std::optional<QString>& parentSpeakId = std::nullopt) {
    // The text file is written first, so the entry never names a text that is not there.
    CameraWorld::writeTextFile(textFileId);
    const auto entry =
        MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, textFileId);
    entry->setTagValue(TaggableData::languageKey, QStringLiteral("en"));
    // With a parent the entry becomes a sub speak of that main speak, in spite of the method's
    // name. Without one it is a main speak.
    if (parentSpeakId) entry->setTagValue(MediaEntryData::parentSoundtrackKey, *parentSpeakId);
    CameraWorld::localCopy(objectId)->mediaContainer()->addMediaEntry(entry);
    return entry->mediaId();
  }

  void show() {
    // The screen becomes the root before the window is shown, so showing the window is what makes
    // the screen appear. Closing the window later is what the tests use to make it disappear.
    window.setRootViewController(screen);
    window.show();
  }

  QPainterPath layer(CameraPreviewLayers::Layer which) const {
    return screen->previewView()->shapeLayers()[which].path;
  }

  // The aim is drawn in two layers that must be shown and hidden together. A difference is
  // reported as a failure here, whatever the calling test expects, and the answer is that of the
  // first layer.
  bool isAimHidden() const {
    const auto& layers = screen->previewView()->shapeLayers();
    EXPECT_EQ(layers[CameraPreviewLayers::aim].hidden, layers[CameraPreviewLayers::aimBlack].hidden);
    return layers[CameraPreviewLayers::aim].hidden;
  }

  std::shared_ptr<RecordingAudio> audio = std::make_shared<RecordingAudio>();
  std::shared_ptr<CameraViewController> screen = CameraViewController::create();
  // Empty until showRecognisedPicture() has started the camera.
  std::shared_ptr<SearchCounter> searches;
};

// Sets the picture up step by step, because showRecognisedPicture() clicks the start button at
// once and this test first checks that the camera stays off until that click.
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
  // The expected centre comes from the placement used to draw the frame, mapped from frame to
  // screen coordinates. It does not depend on what the recognition found, so a circle in the wrong
  // place cannot confirm itself.
  const auto centre = screen->previewView()->previewGeometry().pointForFramePoint(truth.position);
  const auto circle = layer(CameraPreviewLayers::objects).boundingRect();
  EXPECT_NEAR(circle.center().x(), centre.x(), 2);
  EXPECT_NEAR(circle.center().y(), centre.y(), 2);
  EXPECT_FALSE(screen->selectedObjectInfo());
  EXPECT_TRUE(audio->played.isEmpty());

  // Put in focus from a list, it is selected, its main speak plays and its circle turns white.
  ASSERT_TRUE(screen->focusObject("PICTURED", std::nullopt, true));
  // focusObject() only notes the wish. This call carries it out and answers whether it could:
  // later tests get false while another speak is heard and while the object has not been
  // downloaded yet.
  EXPECT_TRUE(screen->applyFocusedObject(false));
  EXPECT_EQ(audio->played, QStringList{"T-PICTURED"});
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "PICTURED");
  // The circle moves from one layer to another instead of being drawn twice. The recorder still
  // says idle here, so it lands in the layer for a selected object that is not heard.
  EXPECT_TRUE(layer(CameraPreviewLayers::objects).isEmpty());
  EXPECT_NEAR(layer(CameraPreviewLayers::recognized).boundingRect().center().x(), centre.x(), 2);

  // While it is heard, it is circled in green.
  audio->current = AudioDataManager::State::playing;
  // The name tells the screen which speak has begun, and the last argument is its length in
  // seconds. Neither this report nor the state above comes from the recorder by itself.
  audio->playingDelegate()->didStartPlaying("T-PICTURED", true, 20);
  ASSERT_TRUE(waitUntil([&] { return !layer(CameraPreviewLayers::pointedObject).isEmpty(); }));
  EXPECT_TRUE(layer(CameraPreviewLayers::recognized).isEmpty());
  EXPECT_TRUE(screen->stopButton()->isVisible());
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    // A new window size changes the mapping from frame to screen, and the layout may settle only
    // after some events. Both the drawn and the expected centre are therefore worked out anew at
    // each try.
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
  // The fixture still holds the closed screen, so its selection can be read and would be there if
  // the screen were shown again.
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "PICTURED");
}

// The camera stops on the first sampled frame 20 s (or more) after the screen started it or last looked at the
// visible objects; a frame that another screen's search keeps from being searched is no such look.
TEST_F(CameraViewControllerTest, TwentySecondsWithoutALookAtTheVisibleObjectsStopTheCamera) {
  startChain();
  // This source delivers a frame only when the test pushes one, so each step decides exactly which
  // frame the camera sees.
  const auto source = ScriptedFrameSource::create();
  // Each time the camera asks for the time, its clock moves on by one second: 1 s, then 2 s, then
  // 3 s. No two frames appear to come at the same moment, however fast they are pushed. The
  // counter is shared with the clock function and lives as long as that does.
  const auto ticks = std::make_shared<int>(0);
  camera = CameraManager::create(
      source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
  SharedInstance<CameraManager>::replace(camera);
  std::chrono::steady_clock::time_point idleClock;
  // The screen has a clock of its own that stands still until a step sets it. Idle seconds are
  // therefore exact and have nothing to do with the camera's ticking clock or with real time. It
  // is created after the camera was replaced, so it uses the new one.
  screen = CameraViewController::create([&idleClock] { return idleClock; });
  show();
  screen->startCameraButton()->click();
  ASSERT_TRUE(camera->isCameraActive());
  // The first frame turns the camera upright.
  source->push(TestPictures::frame(11));
  drainMainQueue();
  for (const auto& step : idleSteps()) {
    SCOPED_TRACE(step.name);
    idleClock = std::chrono::steady_clock::time_point{} + step.sinceStart;
    // A frame image already lying in the manager stands for a search that another screen has asked
    // for, and it keeps the pushed frame from being searched. With none there, the pushed frame is
    // searched, which counts as a look and starts the idle time afresh.
    manager->setLastFrameImage(step.searched ? std::nullopt : std::optional(TestPictures::frame(11)));
    // The clock and the manager's image must be set before the push, because the frame is what
    // makes the screen compare the times.
    source->push(TestPictures::frame(11));
    drainMainQueue();
    EXPECT_EQ(camera->isCameraActive(), step.staysOpen) << "the camera runs while the screen stays open";
  }
  // The last step may have left an image behind, which would keep later frames from being
  // searched.
  manager->setLastFrameImage(std::nullopt);
}

TEST_F(CameraViewControllerTest, TheStatusDisplayFollowsLocationAndCompassAccuracy) {
  addFrame(TestPictures::frame(11));
  startChain();
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
  // Waits for the first position, so the screen starts out with a precise location and the good
  // signal can be expected right after the start.
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == AccuracyClass::precise; }));
  show();
  screen->startCameraButton()->click();
  EXPECT_EQ(screen->locationImageName(), "location_signal_good");
  EXPECT_FALSE(screen->locationIndicatorView()->pixmap().isNull());
  EXPECT_FALSE(screen->compassIndicatorView()->pixmap().isNull());
  // The compass picture is compared with the class the manager holds at this moment, while the
  // location has a fixed name because the script determines it.
  EXPECT_EQ(screen->compassImageName(),
            CameraStatusDisplay::accuracyImageName("compass", manager->compassAccuracyClass()));
  EXPECT_EQ(screen->activeObjectsInfoLabel()->text(),
            CameraStatusDisplay::activeObjectsText(0, 5, AccuracyClass::precise));

  // Reaches the script's second location line, which has the time 10 and an accuracy of 5000.
  sensors->deliverUntil(10);
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() != AccuracyClass::precise; }));
  // Reported by the test itself, so the check of the display does not hang on when the manager
  // next sends a report.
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
  // A negative accuracy means there is no usable heading yet. The new object is made from the
  // camera view, so the press waits until that view has one.
  ASSERT_TRUE(waitUntil([&] { return positions->lastCameraView()->headingAccuracy >= 0; }));
  show();
  screen->startCameraButton()->click();
  // Makes the screen look at the accuracy again, now that a heading is there, before the create
  // button is expected to be visible.
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  ASSERT_TRUE(screen->createButton()->isVisible());

  // The detector is a child of the button and is found by its type. Its timer has to be changed
  // before the press, since the press is what starts it.
  auto* press = screen->createButton()->findChild<LongPressDetector*>();
  ASSERT_NE(press, nullptr);
  // The press is held long enough at once.
  press->timer().setInterval(0);
  QTest::mousePress(screen->createButton(), Qt::LeftButton);
  // A timer with interval 0 fires only once events are handled, which this wait does. The button
  // is released after the selection has appeared, so the press is never cut short.
  ASSERT_TRUE(waitUntil([&] { return screen->selectedObjectInfo().has_value(); }, std::chrono::seconds(20)));
  QTest::mouseRelease(screen->createButton(), Qt::LeftButton);
  const auto& selected = *screen->selectedObjectInfo();
  EXPECT_FALSE(selected.isManualMode);
  EXPECT_FALSE(selected.activatorId);
  const auto object = WorldLocalData::shared()->findObject(selected.objectId);
  ASSERT_NE(object, nullptr);
  // The one activator is the one made from the picture in front of the camera.
  EXPECT_EQ(object->activatorIds().size(), 1u);
  // The new object's editor is a tab bar whose first tab holds the data. Both casts give null if
  // another kind of screen is there, so each is checked before it is used.
  const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(screen->presentedViewController());
  ASSERT_TRUE(editor);
  const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(editor->viewControllers().front());
  ASSERT_TRUE(dataTab);
  // Compares pointers: an equal copy of the object would not do, because edits to it would miss
  // the one in the local world.
  EXPECT_EQ(dataTab->objectData(), object) << "the editor opens on the new object";
}

TEST_F(CameraViewControllerTest, AFocusWaitsForTheEndOfTheSpeakAndThenPlays) {
  addFrame(TestPictures::frame(11));
  startChain();
  // The helper builds the text's name from the object and the entry, so the entry M of FIRST is
  // played as T-FIRST-M. The expected lists of played names below rely on this pattern.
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
  // False here means postponed, not dropped. The wish stays noted and is carried out when the end
  // of the running speak is reported.
  EXPECT_FALSE(screen->applyFocusedObject(false));
  EXPECT_EQ(audio->played, QStringList{"T-FIRST-M"});

  // The end of the speak is reported off the main thread, like the audio manager does.
  audio->current = AudioDataManager::State::idle;
  // The thread is joined before the queue is drained, so the report has surely been made and the
  // drain can deal with it. Without the join the check could come too early.
  std::thread([&] { audio->playingDelegate()->didFinishPlaying("T-FIRST-M", true); }).join();
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList({"T-FIRST-M", "T-NEXT-M"}));
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "NEXT");
  // NEXT was handed to playback, but its start has not been reported. An object counts as played
  // only from that report on.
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
  // The focus has played the main speak M. The clicks then give S1, S2 and S1 again: the round
  // goes over the sub speaks only and does not return to M.
  for (int i = 0; i < 3; ++i) screen->moreButton()->click();
  EXPECT_EQ(audio->played, QStringList({"T-SEL-M", "T-SEL-S1", "T-SEL-S2", "T-SEL-S1"}));
  // With autoplay on, the speaks after the one chosen follow by themselves.
  EXPECT_EQ(screen->tryContinueSpeekId(), "M");
}

TEST_F(CameraViewControllerTest, TheActionBarFollowsTheSelectionAndItsSpeaks) {
  // Keeps animations off until the test ends, so that widgets are in their final state as soon as
  // the queue is drained.
  const Animations::Disabled noAnimations;
  const QString type = MediaEntryData::mediaTypeKey;
  const QString hallId = "PA000000-0000-4000-8000-000000000000";
  CameraWorld::addObject(hallId, {{TaggableData::descriptionKey, "Hall"}, {ObjectData::avatarMediaIdTag, "AV"}},
                         {{"AV", {{type, "avatar"}}, true, Qt::red}});
  // Called for its effect, the local copy of the parent. The result is not needed.
  CameraWorld::localCopy(hallId);
  showRecognisedPicture({{ObjectData::parentObjectIdTag, hallId}});
  const QString main = addMainSpeak("PICTURED", "T-PICTURED");
  // Gives T-PICTURED-1 to T-PICTURED-3, each a child of the main speak, so the sub speak counter
  // has three to count.
  for (int n = 1; n <= 3; ++n) addMainSpeak("PICTURED", QString("T-PICTURED-%1").arg(n), main);
  // A link without a type goes to the extended list, but never to the universal button.
  const auto link = MediaEntryLocalData::initNew(MediaEntryData::MediaType::webLink, std::nullopt, std::nullopt);
  link->setTagValue(MediaEntryData::linkUrlKey, QStringLiteral("https://example.org/"));
  CameraWorld::localCopy("PICTURED")->mediaContainer()->addMediaEntry(link);
  // Nothing selected: nothing to list, count or go to.
  for (QWidget* control : std::initializer_list<QWidget*>{
           screen->mainSpeekControlView(), screen->subSpeekControlView(), screen->moreButton(),
           screen->universalPlayButton(), screen->specialActionButton(), screen->sandboxIndicatorLabel()}) {
    EXPECT_TRUE(control->isHidden()) << control->accessibleName().toStdString();
  }

  screen->focusObject("PICTURED", "S1", true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  EXPECT_FALSE(screen->mainSpeekControlView()->isHidden());
  // With a single main speak the label shows the flag of its language, taken from the tag set in
  // addMainSpeak(), instead of a number.
  EXPECT_EQ(screen->mainSpeekCounterLabel()->text(), languageFlagEmoji("en"));
  // Before a sub speak is chosen the label shows the total alone. After the more button it shows
  // place and total, as in 1/3 further down.
  EXPECT_EQ(screen->subSpeekCounterLabel()->text(), "3");
  EXPECT_TRUE(screen->subSpeekCounterLabel()->isEnabled());
  EXPECT_FALSE(screen->moreButton()->isHidden());
  // One main speak, the parent to go to, the link in the extended list.
  for (QLabel* badge : {screen->listSoundtrackBadgeLabel(), screen->listLinkBadgeLabel(),
                        screen->specialActionBadgeLabel()}) {
    EXPECT_EQ(badge->text(), "1");
    EXPECT_FALSE(badge->parentWidget()->isHidden());
  }
  // Beside the list button a count says what it counts.
  for (const auto& [badge, shown] : {std::pair{screen->listSoundtrackBadgeLabel(), "1 to hear"},
                                     std::pair{screen->listLinkBadgeLabel(), "1 to go to"}}) {
    QStringList texts;
    // Gathers the texts of the labels that share the badge's parent and leaves out empty ones. A
    // badge with 1 beside a label with to hear gives 1 to hear.
    for (const QLabel* label : badge->parentWidget()->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) texts.append(label->text());
    }
    EXPECT_EQ(texts.join(' '), shown);
  }
  EXPECT_EQ(screen->listSelectionButton()->accessibleName(),
            homeViewText("listActionAccFormat").arg(1).arg(1));
  EXPECT_EQ(screen->specialActionButton()->accessibleName(), homeViewText("specialActionAccFormat").arg(1));
  // The parent is offered with the picture the visitor knows it by, as soon as it is decoded.
  ASSERT_TRUE(screen->universalActionInfo());
  EXPECT_EQ(screen->universalActionInfo()->role, CameraActionList::ActionRole::goToParent);
  // The button appears only once the avatar is decoded, which happens in the background, so this
  // waits instead of checking at once.
  EXPECT_TRUE(waitUntil([&] { return !screen->universalPlayButton()->isHidden(); }));
  EXPECT_EQ(iconColour(screen->universalPlayButton()->icon()), QColor(Qt::red));
  EXPECT_EQ(screen->universalPlayButton()->accessibleName(), screen->universalActionInfo()->accText);
  // Nothing plays in this test: the picture of the speak shows and goes again at once.
  drainMainQueue();
  Screenshots::saveAtPhoneSizes(window, "Camera", "selected");

  // The first click after the focus picks the first of the three sub speaks, so the label changes
  // from 3 to 1/3.
  screen->moreButton()->click();
  EXPECT_EQ(screen->subSpeekCounterLabel()->text(), "1/3");
  EXPECT_EQ(screen->subSpeekCounterLabel()->accessibleName(), homeViewText("subSpeekIndexAccFormat").arg(1).arg(3));

  // The indicator was hidden while nothing was selected. It is looked at again with the mode on
  // and a speak reported as playing.
  SettingsManager::shared()->setSandboxModeEnabled(true);
  audio->current = AudioDataManager::State::playing;
  audio->playingDelegate()->didStartPlaying("T-PICTURED-1", true, 20);
  drainMainQueue();
  EXPECT_FALSE(screen->sandboxIndicatorLabel()->isHidden());
  EXPECT_FALSE(screen->stopButton()->isHidden());
  EXPECT_TRUE(screen->createButton()->isHidden());
  EXPECT_TRUE(screen->avatarFrame()->isVisible());
}

TEST_F(CameraViewControllerTest, ChipsOverThePictureReadOnAnyPictureInTheGuidesStyleAndEveryButtonTakesAFinger) {
  const Animations::Disabled noAnimations;
  // A parent to go to, texts to hear and a link: every count the overlay has is up.
  const QString hallId = "PA000000-0000-4000-8000-000000000000";
  CameraWorld::addObject(hallId, {{TaggableData::descriptionKey, "Hall"}}, {});
  CameraWorld::localCopy(hallId);
  showRecognisedPicture({{ObjectData::parentObjectIdTag, hallId}});
  const QString main = addMainSpeak("PICTURED", "T-PICTURED");
  for (int n = 1; n <= 2; ++n) addMainSpeak("PICTURED", QString("T-PICTURED-%1").arg(n), main);
  const auto link = MediaEntryLocalData::initNew(MediaEntryData::MediaType::webLink, std::nullopt, std::nullopt);
  link->setTagValue(MediaEntryData::linkUrlKey, QStringLiteral("https://example.org/"));
  CameraWorld::localCopy("PICTURED")->mediaContainer()->addMediaEntry(link);
  screen->focusObject("PICTURED", "S1", true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  const auto progress = DownloadsManager::shared()->progressDelegate();
  ASSERT_TRUE(progress);
  // Brings up the download view, which is hidden while nothing downloads, so that its label can be
  // measured with the others.
  progress->downloadProgressChanged(true, 0.4);
  drainMainQueue();
  auto* downloadLabel = screen->downloadView()->findChild<QLabel*>();
  ASSERT_TRUE(downloadLabel);

  // The widget listed is the one that paints the ground behind the text. For the badges that is
  // the parent, for the others the label itself.
  const std::vector<std::pair<const char*, QWidget*>> chips{
      {"location", screen->locationIndicatorView()},
      {"compass", screen->compassIndicatorView()},
      {"objects in sight", screen->activeObjectsInfoLabel()},
      {"download", downloadLabel},
      {"texts to hear", screen->listSoundtrackBadgeLabel()->parentWidget()},
      {"places to go to", screen->listLinkBadgeLabel()->parentWidget()},
      {"sub texts", screen->subSpeekCounterLabel()},
      {"further actions", screen->specialActionBadgeLabel()->parentWidget()},
  };
  for (const QSize& size : Screenshots::phoneSizes()) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    // The new size has to reach the layout before widths, heights and pixels are measured.
    drainMainQueue();
    Screenshots::save(window, "Camera", "chips");
    for (const auto& [name, chip] : chips) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(chip->isVisible());
      // White and black are the brightest and the darkest picture that can lie behind a chip, so a
      // chip whose ground lets the picture through is tried at both ends.
      EXPECT_GE(Contrast::ofChip(*chip, Qt::white), 4.5);
      EXPECT_GE(Contrast::ofChip(*chip, Qt::black), 4.5);
    }
    for (QAbstractButton* button : screen->view()->findChildren<QAbstractButton*>()) {
      // Buttons that are hidden in this state are passed over, so their size goes unchecked here.
      if (!button->isVisible()) continue;
      SCOPED_TRACE(button->accessibleName().toStdString());
      EXPECT_GE(button->width(), GuideStyle::touchTarget);
      EXPECT_GE(button->height(), GuideStyle::touchTarget);
    }
  }  // The chips, texts and bars over the picture take their look from the guide's one style.
  // The search covers all levels below the view, hidden widgets included, so a style sheet set
  // deep inside is found as well. The view itself is not among them.
  for (const QWidget* widget : screen->view()->findChildren<QWidget*>())
    EXPECT_TRUE(widget->styleSheet().isEmpty()) << widget->metaObject()->className();
}

TEST_F(CameraViewControllerTest, TheAvatarPanelShowsTheSpeaksPictureUntilItEnds) {
  const Animations::Disabled noAnimations;
  addFrame(TestPictures::frame(11));
  startChain();
  const QString type = MediaEntryData::mediaTypeKey;
  // The speak M names AV as its picture, and AV is plain blue, so one pixel proves which picture
  // is shown. The object and the speak carry different descriptions, which lets the test tell
  // their names apart.
  CameraWorld::addObject("SEL", {{TaggableData::descriptionKey, "Mona"}},
                         {{"M", {{MediaEntryData::avatarMediaIdKey, "AV"}, {TaggableData::descriptionKey, "Intro"}}},
                          {"AV", {{type, "avatar"}, {MediaEntryData::allowAutoPlayKey, "false"}}, true, Qt::blue}});
  show();
  screen->focusObject("SEL", std::nullopt, true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  // The speak has begun by the time the panel shows.
  audio->current = AudioDataManager::State::playing;
  // The picture is loaded in the background, so the panel is complete only after this.
  waitForPictures();
  EXPECT_TRUE(screen->avatarFrame()->isVisible());
  EXPECT_EQ(opacity(screen->avatarFrame()), 1.0);
  EXPECT_TRUE(screen->avatarBackgroundView()->isVisible());
  EXPECT_FALSE(screen->silentModeView()->isVisible());
  EXPECT_EQ(screen->avatarImageView()->pixmap().toImage().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_TRUE(isAimHidden());
  // The label carries the object's name, not the speak's description Intro.
  EXPECT_EQ(screen->matchedLabel()->text(), "Mona");
  Screenshots::saveAtPhoneSizes(window, "Camera", "avatar");

  // The timed hiding leaves the panel while the speak plays.
  screen->hideAvatar();
  EXPECT_TRUE(screen->avatarFrame()->isVisible());
  EXPECT_TRUE(isAimHidden());

  // The state goes to idle before the end is reported, because a request to hide the panel is
  // ignored while a speak plays, as the step above shows.
  audio->current = AudioDataManager::State::idle;
  audio->playingDelegate()->didFinishPlaying("T-SEL-M", true);
  drainMainQueue();
  EXPECT_FALSE(screen->avatarFrame()->isVisible());
  EXPECT_FALSE(isAimHidden());
  // These labels are faded out by their effect, so their opacity is checked and not whether they
  // are hidden.
  EXPECT_EQ(opacity(screen->matchedLabel()), 0.0);
  EXPECT_EQ(opacity(screen->extendedTextLabel()), 0.0);
}

TEST_F(CameraViewControllerTest, ASpeakThatNeedsAHeadsetShowsTheWarningInsteadOfPlaying) {
  const Animations::Disabled noAnimations;
  addFrame(TestPictures::frame(11));
  startChain();
  // Sets the output to the loudspeaker, so a speak that requires a headset may not be played. It
  // is stored before the screen is shown and the focus applied.
  DefaultsStore::shared()->setValue("audio/route", "speaker");
  CameraWorld::addObject("QUIET", {{TaggableData::requireHeadsetKey, "true"}}, {{"M", {}}});
  show();
  screen->focusObject("QUIET", std::nullopt, false);
  screen->applyFocusedObject(false);
  drainMainQueue();
  EXPECT_TRUE(audio->played.isEmpty());
  // Without any picture the warning shows alone; the panel went again as nothing plays.
  EXPECT_TRUE(screen->silentModeView()->isVisibleTo(screen->avatarFrame()));
  // isVisibleTo() tells whether the widget would show if the frame did. That allows a check of
  // what is inside the panel although the panel itself is hidden again.
  EXPECT_FALSE(screen->avatarBackgroundView()->isVisibleTo(screen->avatarFrame()));
  EXPECT_FALSE(screen->avatarFrame()->isVisible());
  EXPECT_FALSE(isAimHidden());

  // While the state is playing the panel is not hidden again, so it stays up long enough for the
  // screenshots.
  audio->current = AudioDataManager::State::playing;
  screen->showAvatar(true, std::nullopt);
  Screenshots::saveAtPhoneSizes(window, "Camera", "headset-warning");
}

TEST_F(CameraViewControllerTest, AFocusThatWaitsForItsObjectIsAppliedWhenTheDownloadEnds) {
  addFrame(TestPictures::frame(11));
  startChain();
  show();
  // Accepted although no such object exists yet. The wish is kept, and only applying it fails.
  ASSERT_TRUE(screen->focusObject("LATER", std::nullopt, true));
  EXPECT_FALSE(screen->applyFocusedObject(false));

  // The object has to be in the world before the download is reported, since the report makes the
  // screen look it up and play it.
  CameraWorld::addObject("LATER", {}, {{"M", {}}});
  DownloadsManager::shared()->delegates().invoke([](DownloadsManagerDelegate& delegate) {
    delegate.objectDownloaded("LATER");
  });
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList{"T-LATER-M"});
  EXPECT_EQ(screen->selectedObjectInfo()->objectId, "LATER");

  window.close();
  // Closing must take the screen out of the list, or later download reports would still reach a
  // screen that is no longer shown.
  EXPECT_FALSE(DownloadsManager::shared()->delegates().delegate(CameraViewController::accuracyRequestId));
}

TEST_F(CameraViewControllerTest, HeldToTheEarTheSpeakHeardLastPlaysInTheEarpieceAndTakenAwayItStops) {
  addFrame(TestPictures::frame(11));
  // At second 1 the device is held to the ear and at second 2 it is taken away. The test steps
  // through both with deliverUntil().
  ScriptedCameraFixture::startChain(uprightAtOrigin() + "{\"t\": 1, \"proximity\": true}\n" +
                                    "{\"t\": 2, \"proximity\": false}\n");
  const QString parent = MediaEntryData::parentSoundtrackKey;
  CameraWorld::addObject("SEL", {}, {{"M", {}}, {"S1", {{parent, "M"}}}, {"S2", {{parent, "M"}}}});
  show();
  EXPECT_TRUE(sensors->isProximityMonitoringEnabled());
  screen->focusObject("SEL", std::nullopt, true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  screen->moreButton()->click();
  // Makes the sub speak S1 the one heard last. The ear must bring back this one and not the main
  // speak that the focus played.
  ASSERT_EQ(audio->played.last(), "T-SEL-S1");

  sensors->deliverUntil(1);
  drainMainQueue();
  EXPECT_EQ(audio->played.last(), "T-SEL-S1");
  // The same name was already last before the device was raised, so the name alone would prove
  // nothing. The flag shows that the speak was played again, this time in the earpiece.
  EXPECT_TRUE(audio->earpiece.last());
  EXPECT_EQ(screen->tryContinueSpeekId(), "M");

  // Taken right before the device leaves the ear, because earlier steps may already have stopped
  // playback.
  const int stops = audio->stops;
  sensors->deliverUntil(2);
  drainMainQueue();
  EXPECT_GT(audio->stops, stops);
  // Nothing is left to follow, so taking the device away does not merely move on to the next
  // speak.
  EXPECT_FALSE(screen->tryContinueSpeekId());

  window.close();
  EXPECT_FALSE(sensors->isProximityMonitoringEnabled());
}

TEST_F(CameraViewControllerTest, TheProgressPanelFollowsTheSpeakAndNeverGoesBack) {
  addFrame(TestPictures::frame(11));
  startChain();
  CameraWorld::addObject("SEL", {}, {{"M", {}}});
  show();
  screen->focusObject("SEL", std::nullopt, true);
  ASSERT_TRUE(screen->applyFocusedObject(false));
  EXPECT_FALSE(screen->progressOverlayView()->isVisible());
  auto* bar = screen->audioProgressBar();
  const auto delegate = audio->playingDelegate();

  // A recording shows its times; the bar moves only forward.
  audio->current = AudioDataManager::State::playing;
  // The second argument tells a recording, false, from spoken text, true. Only a recording shows
  // its times.
  delegate->didStartPlaying("SEL-M", false, 120);
  drainMainQueue();
  EXPECT_TRUE(screen->progressOverlayView()->isVisible());
  EXPECT_TRUE(screen->startTimeLabel()->isVisible());
  EXPECT_TRUE(screen->endTimeLabel()->isVisible());
  EXPECT_EQ(bar->value(), 0);
  // 60 of 120 seconds is half, so the bar stands at half its maximum and the label at 1:00.
  delegate->playingProgress("SEL-M", 60);
  drainMainQueue();
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  EXPECT_EQ(screen->startTimeLabel()->text(), "1:00") << "half of two minutes";
  EXPECT_EQ(screen->endTimeLabel()->text(), "2:00");
  // 30 of 120 seconds would be a quarter. A late or repeated report like this one must not move
  // the bar back, so it stays at half.
  delegate->playingProgress("SEL-M", 30);
  drainMainQueue();
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  Screenshots::saveAtPhoneSizes(window, "Camera", "progress");

  // Nothing follows: the panel goes.
  audio->current = AudioDataManager::State::idle;
  delegate->didFinishPlaying("SEL-M", true);
  drainMainQueue();
  EXPECT_FALSE(screen->progressOverlayView()->isVisible());

  // Speech has no times; a speak without duration fills the bar at once.
  audio->current = AudioDataManager::State::playing;
  // With a length of 0 there is no share to work out, so the bar is expected to be full and not
  // empty. The progress of 3 seconds that follows must not change that.
  delegate->didStartPlaying("T-SEL-M", true, 0);
  delegate->playingProgress("T-SEL-M", 3);
  drainMainQueue();
  EXPECT_TRUE(screen->progressOverlayView()->isVisible());
  EXPECT_FALSE(screen->startTimeLabel()->isVisible());
  EXPECT_FALSE(screen->endTimeLabel()->isVisible());
  EXPECT_EQ(bar->value(), bar->maximum());
}

// The more button stops the speak that plays, which the audio manager reports at once, and starts the next
// one: the report belongs to the speak that was stopped and must not skip the one just started.
TEST_F(CameraViewControllerTest, TheEndOfAStoppedSpeakDoesNotSkipTheSpeakChosenAfterIt) {
  const auto reporting = std::make_shared<ReportingAudio>();
  // Takes the place of the recorder from SetUp(), so the fixture's own audio member sees nothing
  // in this test.
  SharedInstance<AudioDataManager>::replace(reporting);
  addFrame(TestPictures::frame(11));
  startChain();
  const QString parent = MediaEntryData::parentSoundtrackKey;
  CameraWorld::addObject("SEL", {}, {{"M", {}}, {"S1", {{parent, "M"}}}, {"S2", {{parent, "M"}}}});
  show();
  screen->focusObject("SEL", std::nullopt, true);
  ASSERT_TRUE(screen->applyFocusedObject(true));
  // No state is set by hand here: this manager turns to playing by itself when the focus plays the
  // main speak.
  ASSERT_EQ(reporting->current.load(), AudioDataManager::State::playing);

  // Within this click the manager is stopped, goes idle and reports the end of T-SEL-M, and then
  // plays T-SEL-S1. If the report were taken for the new speak, T-SEL-S2 would follow as a third
  // name and the counter would show 2/2.
  screen->moreButton()->click();
  drainMainQueue();
  EXPECT_EQ(reporting->played, QStringList({"T-SEL-M", "T-SEL-S1"}));
  EXPECT_EQ(screen->subSpeekCounterLabel()->text(), "1/2");
}

TEST_F(CameraViewControllerTest, TheDownloadViewShowsTheProgressWhileSomethingDownloads) {
  addFrame(TestPictures::frame(11));
  startChain();
  show();
  const auto progress = DownloadsManager::shared()->progressDelegate();
  ASSERT_TRUE(progress);
  // The manager reports only changes; a complete download shows no bar.
  progress->downloadProgressChanged(false, 1);
  drainMainQueue();
  EXPECT_FALSE(screen->downloadView()->isVisible());
  // A quarter is done, so the bar is expected at a quarter of its maximum, whatever that maximum
  // is.
  progress->downloadProgressChanged(true, 0.25);
  drainMainQueue();
  EXPECT_TRUE(screen->downloadView()->isVisible());
  EXPECT_EQ(screen->downloadProgressBar()->value(), screen->downloadProgressBar()->maximum() / 4);
  Screenshots::saveAtPhoneSizes(window, "Camera", "downloading");

  progress->downloadProgressChanged(false, 1);
  drainMainQueue();
  EXPECT_FALSE(screen->downloadView()->isVisible());

  window.close();
  // The fixture still owns the screen, so an empty delegate shows that closing withdrew it and not
  // merely that the screen was destroyed.
  EXPECT_FALSE(DownloadsManager::shared()->progressDelegate());
}

TEST_F(CameraViewControllerTest, TheDisplayStaysAwakeExactlyWhileTheScreenIsShown) {
  // Without a bus the timer keeps only its flag, which is what is watched here.
  const auto idleTimer = IdleTimer::create(QStringLiteral("no bus"));
  SharedInstance<IdleTimer>::replace(idleTimer);
  // Puts the screen at the bottom of a stack, so that another screen can cover it and be taken
  // away again.
  const auto navigation = NavigationController::create(screen);
  // Each step starts from what the one before it left, so their order matters. The flag is the
  // state expected after the step.
  struct Step {
    const char* name;
    std::function<void()> action;
    bool awake;
  };
  const std::vector<Step> steps{
      {"not yet shown", [] {}, false},
      {"shown", [&] { window.setRootViewController(navigation); window.show(); }, true},
      {"covered by another screen", [&] { navigation->pushViewController(std::make_shared<ViewController>(), false); },
       false},
      {"back on top", [&] { navigation->popViewController(false); }, true},
      {"minimised", [&] { window.showMinimized(); }, false},
      {"restored", [&] { window.showNormal(); }, true},
      {"closed", [&] { window.close(); }, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    // Changes of the window may reach the screen only through events, so the flag is read after
    // they have been handled.
    drainMainQueue();
    EXPECT_EQ(idleTimer->isIdleTimerDisabled(), step.awake);
  }
}

TEST_F(CameraViewControllerTest, TheDisplayIsLetGoWhereverThePresentedScreenGoes) {
  const auto idleTimer = IdleTimer::create(QStringLiteral("no bus"));
  // The fixture's own screen is never shown in this test, so the flag can come only from the
  // screen that is presented below.
  SharedInstance<IdleTimer>::replace(idleTimer);
  // As the home shows it: full screen over the screen below, which the window's changes do not reach then. The
  // window and the stack hold the screens, as in the application.
  auto shownWindow = std::make_unique<Window>();
  shownWindow->show();
  // Weak, so the test does not keep the screen alive itself and can see when it is gone.
  std::weak_ptr<CameraViewController> presented;
  // Builds a new lower screen, camera screen and stack at each call. The local pointers end with
  // the call, so afterwards only the window and the stack hold them. The screen is therefore
  // destroyed as soon as the window lets go of the lower one.
  const auto present = [&] {
    const auto below = std::make_shared<ViewController>();
    shownWindow->setRootViewController(below);
    const auto cameraScreen = CameraViewController::create();
    presented = cameraScreen;
    below->present(NavigationController::create(cameraScreen), ViewController::Presentation::fullScreen, false);
  };
  struct Step {
    const char* name;
    std::function<void()> action;
    bool awake;
  };
  const std::vector<Step> steps{
      {"presented", present, true},
      {"minimised by the window system", [&] { shownWindow->windowHandle()->showMinimized(); }, false},
      {"restored", [&] { shownWindow->showNormal(); }, true},
      {"minimised", [&] { shownWindow->showMinimized(); }, false},
      {"restored again", [&] { shownWindow->showNormal(); }, true},
      {"the window closed", [&] { shownWindow->close(); }, false},
      {"the window shown again", [&] { shownWindow->show(); }, true},
      {"gone with the screen below",
       [&] {
         // The new root pushes out the lower screen, and the stack presented over it goes along.
         // The camera screen must let go of the display even though the window stays open.
         shownWindow->setRootViewController(std::make_shared<ViewController>());
         EXPECT_TRUE(presented.expired());
       },
       false},
      {"presented anew", present, true},
      {"the window destroyed", [&] { shownWindow.reset(); }, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    drainMainQueue();
    // After the last step the window no longer exists, so only the timer is asked here and never
    // the window.
    EXPECT_EQ(idleTimer->isIdleTimerDisabled(), step.awake);
  }
}

TEST_F(CameraViewControllerTest, TheSelectedTrainedPictureSpeaksItsMainTextIntoTheOutputFile) {
  // Without a bus the timer keeps only its flag, which is what is watched here.
  const auto idleTimer = IdleTimer::create(QStringLiteral("no bus"));
  SharedInstance<IdleTimer>::replace(idleTimer);
  const QString heard = home.filePath(QStringLiteral("heard.wav"));
  // The variable is needed only while the manager is created and is removed right after, so no
  // manager created later writes to the same file.
  qputenv("GUIDE_AUDIO_OUTPUT_FILE", heard.toUtf8());
  const auto speaker = std::make_shared<AudioDataManager>();
  qunsetenv("GUIDE_AUDIO_OUTPUT_FILE");
  // A real audio manager replaces the recorder, so from here on speech is produced and the state
  // changes without the test's help.
  SharedInstance<AudioDataManager>::replace(speaker);
  showRecognisedPicture();
  addMainSpeak("PICTURED", "T-PICTURED");
  // A plain WAV header takes 44 bytes, so this size means a file without a single sample.
  EXPECT_EQ(QFileInfo(heard).size(), 44) << "nothing heard before the focus";

  ASSERT_TRUE(screen->focusObject("PICTURED", "S1", true));
  ASSERT_TRUE(screen->applyFocusedObject(false));
  ASSERT_EQ(speaker->state(), AudioDataManager::State::playing);
  // Waits for the speech to end by itself, so the file holds all of it when it is read.
  ASSERT_TRUE(waitUntil([&] { return speaker->state() == AudioDataManager::State::idle; }, std::chrono::seconds(30)));
  EXPECT_TRUE(idleTimer->isIdleTimerDisabled()) << "the end of the speak leaves the display on under the camera";

  QFile file(heard);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wav = file.readAll();
  // Makes sure that there are samples at all, since the search for the largest one must not run
  // over an empty range.
  ASSERT_GT(wav.size(), 44);
  const auto* samples = reinterpret_cast<const qint16*>(wav.constData() + 44);
  // Each sample takes two bytes, so a file of 32044 bytes has 16000 samples after its header.
  const auto count = (wav.size() - 44) / qsizetype(sizeof(qint16));
  // Samples reach up to 32767, so the loudest one has to pass about a tenth of the full range.
  // Silence or faint noise stays below that.
  EXPECT_GT(*std::max_element(samples, samples + count), 3000) << "speech, not silence";
}

}  // namespace

}  // namespace camera_view_controller_test
