/*
 * Drives the home's History from button press to close, in a real window with the shared managers
 * replaced for the test. Pressing History presents a navigation stack with the camera screen at
 * the bottom and the own objects on top, and the tests move between these two by row taps, menu
 * actions and the back button. After a step that changes screens they mostly drain the main queue
 * before looking at the result. The last test follows how each object opened on the camera screen
 * changes the order of the list.
 */
#include "core/SequencedAlert.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "playback/PreviewFixture.h"
#include "sensing/DevicePositionManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/CameraWorld.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeWindow.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/PlayingFilterViewController.h"
#include "ui/settings/SettingsTabBarController.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace home_history_test {

namespace {

// Serves both as the signed-in user and as the creator of the sketch and the hall, which is what
// makes these two the user's own objects.
const QString userId = QStringLiteral("USER-1");

// The home as the application shows it, in a 360 x 640 window, with one object the signed-in user made on this
// device; the camera screen makes the own-objects screen as the application does.
class HomeHistoryTest : public PreviewFixture {
 protected:
  // The audio, the user, the sketch and the position manager are all in place before the window
  // opens at the end, so the screens shown find them from the start.
  void SetUp() override {
    PreviewFixture::SetUp();
    SharedInstance<AudioDataManager>::replace(audio);
    SettingsManager::shared()->userData()->setUserId(userId);
    sketch = ObjectLocalData::create();
    sketch->setTagValue(TaggableData::creatorIdKey, userId);
    sketch->setTagValue(TaggableData::descriptionKey, "Sketch of the gate");
    // The list is ordered by last access, so this time decides where the sketch stands; the last
    // test dates its hall an hour earlier to put it below.
    sketch->setLastAccessTime(QDateTime::currentDateTimeUtc());
    WorldLocalData::shared()->addObject(sketch);
    // A device that reads no location: nothing asks for location access over the screens.
    SharedInstance<DevicePositionManager>::replace(DevicePositionManager::create(
        ReplayDeviceSensors::create(home.filePath("still.jsonl")), DevicePositionManager::defaultSpotBeaconUuid));
    shown.open();
  }
  // The window closes first, while the replaced managers are still there for the screens to use,
  // and then the managers are reset in the reverse order of their setting.
  void TearDown() override {
    shown.close();
    SharedInstance<DevicePositionManager>::reset();
    SharedInstance<AudioDataManager>::reset();
  }

  std::shared_ptr<NavigationController> pressHistory() const { return shown.pressHistory(); }
  // Looks at the bottom of the stack, so it finds the camera screen whether or not the own objects
  // lie on top, and gives null if something else is there.
  static std::shared_ptr<CameraViewController> cameraOf(const NavigationController& stack) {
    return std::dynamic_pointer_cast<CameraViewController>(stack.viewControllers().front());
  }
  static void tapFirstRow(WorldDataViewController& objects) {
    UserGestures::tapRow(*static_cast<ObjectsListView*>(objects.tabView(WorldDataViewController::TabIndex::objects))->table(),
                         {0, 0});
  }

  // The History's objects, top to bottom, as the camera screen's objects row opens it anew; back on the camera
  // screen afterwards.
  static QStringList historyFrom(CameraViewController& camera) {
    // The stack is taken from the camera screen at the start and serves for the whole round trip.
    // Action 2 is the menu's objects row, and the ids are copied out before the back button
    // removes the screen they come from.
    const auto stack = camera.navigationController();
    camera.makeSettingsMenu()->actions()[2]->perform();
    drainMainQueue();
    const auto objects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
    EXPECT_NE(objects, nullptr);
    if (!objects) return {};
    const QStringList ids =
        static_cast<ObjectsListView*>(objects->tabView(WorldDataViewController::TabIndex::objects))->model()->objectIds();
    stack->navigationBar()->backButton()->click();
    drainMainQueue();
    return ids;
  }
  // Taps the row of the camera screen's object list that names the title, as the visitor does.
  void tapObjectListRow(CameraViewController& camera, const QString& title) {
    // The list is a dialog that may appear some time after the click, so the search is repeated
    // until a visible one has a matching button. The title is matched as a part of the button's
    // text and the last match wins, so it should name one row. If none turns up, ASSERT leaves
    // this helper but not the calling test, which then fails on its own check of the selected
    // object.
    camera.listSelectionButton()->click();
    QPushButton* row = nullptr;
    waitUntil([&] {
      for (auto* dialog : window.findChildren<QDialog*>())
        for (auto* button : dialog->findChildren<QPushButton*>())
          if (dialog->isVisible() && button->text().contains(title)) row = button;
      return row != nullptr;
    });
    ASSERT_NE(row, nullptr) << title.toStdString();
    row->click();
    drainMainQueue();
  }

  // Members are built from here down and destroyed in reverse, so animations are off before the
  // window and the home are made and stay off until both are gone.
  const Animations::Disabled noAnimations;
  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ObjectLocalData> sketch;
  HomeWindow shown;
  // These two are references into shown and must stay declared after it.
  Window& window = shown.window;
  const std::shared_ptr<PreviewViewController>& preview = shown.home;
};

// Walks the whole way out: own objects, back to the camera screen, close to the home. The stack of
// two proves that the camera screen was put beneath the list from the start and is not made by
// going back.
TEST_F(HomeHistoryTest, HistoryShowsTheOwnObjectsOverTheCameraScreenWhichBackLeadsToAndCloseLeaves) {
  const auto stack = pressHistory();
  ASSERT_NE(stack, nullptr) << "the own objects cover the home";
  ASSERT_EQ(stack->viewControllers().size(), 2U);
  const auto camera = cameraOf(*stack);
  ASSERT_NE(camera, nullptr);
  const auto objects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
  ASSERT_NE(objects, nullptr);
  // The home is the list's delegate even though, as the next test shows, a tapped row ends up on
  // the camera screen.
  EXPECT_EQ(objects->selectObjectDelegate.lock(), preview);
  EXPECT_TRUE(objects->isVisible());
  ASSERT_FALSE(stack->navigationBar()->isHidden());
  EXPECT_FALSE(stack->navigationBar()->backButton()->isHidden()) << "the camera screen lies below";

  stack->navigationBar()->backButton()->click();
  drainMainQueue();
  EXPECT_EQ(stack->topViewController(), camera);
  EXPECT_TRUE(camera->isVisible());
  EXPECT_TRUE(stack->navigationBar()->isHidden()) << "the picture takes the whole screen";
  Screenshots::saveAtPhoneSizes(window, "CameraViewController", "from-history");

  camera->closeButton()->click();
  drainMainQueue();
  // Closing the camera screen ends the presentation of the entire stack, not just of its top
  // screen.
  EXPECT_EQ(preview->presentedViewController(), nullptr);
  EXPECT_TRUE(preview->isVisible()) << "close leaves to the home";
  EXPECT_FALSE(camera->isVisible());
}

TEST_F(HomeHistoryTest, ARowOpenedFromTheHistoryIsSelectedOnTheCameraScreenAndNotOnTheHome) {
  const auto stack = pressHistory();
  ASSERT_NE(stack, nullptr);
  const auto objects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
  ASSERT_NE(objects, nullptr);
  // Taken before the tap because the home may or may not have a focus by then. The comparison
  // below looks at whether there is a focus, not at which object has it.
  const auto focusedBefore = manager()->focusedObjectInfo();
  tapFirstRow(*objects);
  const auto camera = cameraOf(*stack);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(stack->topViewController(), camera);
  ASSERT_TRUE(camera->selectedObjectInfo());
  EXPECT_EQ(camera->selectedObjectInfo()->objectId, sketch->objectId());
  EXPECT_TRUE(camera->selectedObjectInfo()->isManualMode);
  EXPECT_EQ(preview->presentedViewController(), stack) << "the camera screen stays";
  EXPECT_EQ(manager()->focusedObjectInfo().has_value(), focusedBefore.has_value()) << "the home's focus is not used";
  Screenshots::saveAtPhoneSizes(window, "CameraViewController", "from-history-object-opened");
}

// The settings menu's rows, in its order, lead onto the camera's stack; back returns to the camera screen.
TEST_F(HomeHistoryTest, TheCameraScreensMenuLeadsToTheRealScreensAndBack) {
  const auto stack = pressHistory();
  ASSERT_NE(stack, nullptr);
  // Takes the own objects off, so that each round starts from the camera screen alone and a menu
  // row brings the stack to exactly two.
  stack->popViewController(false);
  const auto camera = cameraOf(*stack);
  ASSERT_NE(camera, nullptr);
  using Check = bool (*)(const std::shared_ptr<ViewController>&);
  // The position in this list is also the index into the menu's actions, so both must keep the
  // same order: at i = 1 the settings action runs and the top screen must be a
  // SettingsTabBarController. The lambdas capture nothing, which lets them convert to the plain
  // function pointer.
  const std::vector<std::pair<const char*, Check>> rows{
      {"playing filter",
       [](const auto& top) { return std::dynamic_pointer_cast<PlayingFilterViewController>(top) != nullptr; }},
      {"settings", [](const auto& top) { return std::dynamic_pointer_cast<SettingsTabBarController>(top) != nullptr; }},
      {"objects", [](const auto& top) { return std::dynamic_pointer_cast<WorldDataViewController>(top) != nullptr; }},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].first);
    camera->makeSettingsMenu()->actions()[i]->perform();
    drainMainQueue();
    ASSERT_EQ(stack->viewControllers().size(), 2U);
    EXPECT_TRUE(rows[i].second(stack->topViewController()));
    EXPECT_FALSE(stack->navigationBar()->isHidden()) << "the way back shows";
    stack->navigationBar()->backButton()->click();
    drainMainQueue();
    EXPECT_EQ(stack->topViewController(), camera);
    EXPECT_TRUE(stack->navigationBar()->isHidden());
  }
}

// The History lists what the visitor opened, latest first: also what the camera screen below it opens, an object
// picked in the History as much as a child or a related object reached from it there.
TEST_F(HomeHistoryTest, WhatTheCameraScreenOpensComesFirstInTheHistory) {
  // An id of full length: a parent reference compares only its first 36 characters.
  const QString hallId = "HA000000-0000-4000-8000-000000000000";
  // The hall carries the user's id as its creator and so is listed from the start. The door and
  // the architect have no creator, and they enter the list by being opened.
  const auto hall = PreviewObjects::add(hallId, {{"Description", "Great hall"}, {"CreatorId", userId}},
                                        {{"BUILT-BY",
                                          {{"MediaType", "relatedObj"},
                                           {"RelatedObjectId", "ARCHITECT"},
                                           {"RelationType", "author"}}}});
  // An hour before the sketch's access, so the list starts as sketch, hall and the row tapped at
  // index 1 is the hall.
  hall->setLastAccessTime(QDateTime::currentDateTimeUtc().addSecs(-3600));
  CameraWorld::prepare();
  CameraWorld::addObject("DOOR", {{"Description", "Bronze door"}, {"ParentObjectId", hallId}},
                         {{"SAY", {{"Description", "Cast in 1890"}}}});
  CameraWorld::addObject("ARCHITECT", {{"Description", "Master builder"}}, {{"SAY", {{"Description", "His life"}}}});

  const auto stack = pressHistory();
  ASSERT_NE(stack, nullptr);
  const auto objects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(static_cast<ObjectsListView*>(objects->tabView(WorldDataViewController::TabIndex::objects))->model()->objectIds(),
            QStringList({sketch->objectId(), hallId}));
  UserGestures::tapRow(*static_cast<ObjectsListView*>(objects->tabView(WorldDataViewController::TabIndex::objects))->table(),
                       {0, 1});
  const auto camera = cameraOf(*stack);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(stack->topViewController(), camera);
  ASSERT_TRUE(camera->selectedObjectInfo());
  ASSERT_EQ(camera->selectedObjectInfo()->objectId, hallId);
  // Opening the hall renews its access time, which turns sketch, hall into hall, sketch. The door
  // opened next goes in front, giving door, hall, sketch.
  EXPECT_EQ(historyFrom(*camera), QStringList({hallId, sketch->objectId()})) << "the hall picked in the History";

  tapObjectListRow(*camera, "Bronze door");
  ASSERT_EQ(camera->selectedObjectInfo()->objectId, "DOOR");
  EXPECT_EQ(historyFrom(*camera), QStringList({"DOOR", hallId, sketch->objectId()})) << "the hall's door";

  // The architect is related to the hall and not to the door, so the hall has to be selected again
  // before its list can offer him.
  tapObjectListRow(*camera, "Great hall");
  ASSERT_EQ(camera->selectedObjectInfo()->objectId, hallId);
  tapObjectListRow(*camera, "Master builder");
  ASSERT_EQ(camera->selectedObjectInfo()->objectId, "ARCHITECT");
  EXPECT_EQ(historyFrom(*camera).first(), "ARCHITECT") << "the hall's architect";
}

}  // namespace

}  // namespace home_history_test
