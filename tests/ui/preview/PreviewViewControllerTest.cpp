#include "core/AlertQueue.h"
#include "playback/AlertsOnScreen.h"
#include "playback/PreviewFixture.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/Window.h"
#include "sensing/DevicePositionManager.h"
#include "server/ServerCommunicationManager.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsManager.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "platform/ui/Switch.h"
#include "ui/components/EnableCell.h"
#include "ui/settings/GeneralSettingsViewController.h"
#include "ui/settings/SettingsTabBarController.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeRow.h"
#include "ui/preview/ObjectExternalLinkCell.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace preview_view_controller_test {

namespace {

using NearObjects = PhysicalObjectsManager::NearObjects;
using NearObjectInfo = PhysicalObjectsManager::NearObjectInfo;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Stands in for the in-app browser, which would go to the internet.
class BrowserStandIn : public ViewController {};

// The home screen in a 360 x 640 window, showing a painting with links of every opening mode.
class PreviewViewControllerTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    SharedInstance<AudioDataManager>::replace(audio);
    SharedInstance<UrlOpener>::replace(opener);
    SettingsManager::shared()->setCurrentLanguageId("en");
    SettingsManager::shared()->playingFilter()->setLanguageEnabled("en", true);
    PreviewObjects::writeText("T-EN", "Welcome to the night watch.");
    PreviewObjects::add("PAINTER", {{"Description", "Rembrandt"}});
    painting = PreviewObjects::add(
        "PAINTING", {{"Description", "The night watch"}},
        {{"SPEAK", {{"MediaType", "speak"}, {"Language", "en"}}, "T-EN"},
         {"SUB", {{"MediaType", "speak"}, {"ParentSoundtrack", "SPEAK"}}, "T-EN"},
         {"INSIDE", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org/inside"}}},
         {"OUTSIDE", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org/out"}, {"OpeningMode", "externally"}}},
         {"ASK", {{"MediaType", "webLink"}, {"LinkUrl", "http://example.org/ask"}, {"OpeningMode", "requestUser"}}},
         {"FILE", {{"MediaType", "webLink"}, {"LinkUrl", "file:///etc/passwd"}, {"OpeningMode", "externally"}}},
         {"SCRIPT", {{"MediaType", "webLink"}, {"LinkUrl", "javascript:alert(1)"}}},
         {"BY", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "PAINTER"}}}});
    preview->setNearObjectsSource([this] { return near; });
    window.setRootViewController(preview);
    window.resize(360, 640);
    window.show();
    preview->registerSegue(PreviewViewController::browserSegue, Segue::Kind::presentFullScreen,
                          [this] { return browser; });
  }
  void TearDown() override {
    AlertQueue::sequenced().clear();
    SharedInstance<UrlOpener>::reset();
    SharedInstance<AudioDataManager>::reset();
  }
  std::vector<double> stateHeights() const {
    std::vector<double> heights;
    for (const auto& state : preview->dragSheet()->availableStates())
      heights.push_back(state.height(DragSheetState::screenHeight()));
    return heights;
  }
  double selectedHeight() const {
    return preview->dragSheet()->selectedState()->height(DragSheetState::screenHeight());
  }
  // As the visitor presses the home's settings button; false when the home shows none.
  bool pressSettings() const {
    for (auto* button : preview->view()->findChildren<QToolButton*>()) {
      if (button->text() != "Settings") continue;
      button->click();
      drainMainQueue();
      return true;
    }
    return false;
  }

  const Animations::Disabled noAnimations;
  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ObjectLocalData> painting;
  NearObjects near;
  std::shared_ptr<BrowserStandIn> browser = std::make_shared<BrowserStandIn>();
  Window window;
  std::shared_ptr<PreviewViewController> preview = PreviewViewController::create();
};

}  // namespace

TEST_F(PreviewViewControllerTest, TheSheetOpensForObjectsNearByAndStaysClosedWithoutThem) {
  preview->showObject(painting, false, false);
  EXPECT_EQ(stateHeights(), std::vector<double>{0});
  EXPECT_EQ(selectedHeight(), 0);

  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}};
  preview->nearObjectsChanged();
  const double collapsed = preview->collapsedState().height(DragSheetState::screenHeight());
  EXPECT_EQ(stateHeights().size(), 3u);
  EXPECT_EQ(stateHeights().front(), collapsed);
  EXPECT_EQ(selectedHeight(), preview->halfState().height(DragSheetState::screenHeight()));

  preview->dragSheet()->moveToState(preview->expandedState(), false);
  preview->nearObjectsChanged();
  EXPECT_EQ(selectedHeight(), preview->expandedState().height(DragSheetState::screenHeight()))
      << "the same objects near by leave the sheet where it is";
  preview->showObject(painting, true, false);
  EXPECT_EQ(selectedHeight(), preview->expandedState().height(DragSheetState::screenHeight()))
      << "the visitor's own choice keeps the sheet";
  preview->showObject(painting, false, false);
  EXPECT_EQ(selectedHeight(), collapsed) << "an automatic presentation makes room";
}

// The window opens large and is made smaller: the sheet stays on its state, a share of the window, and the
// table still ends where the sheet begins, without a blank gap between them that hides the rows.
TEST_F(PreviewViewControllerTest, AfterTheWindowChangesSizeTheTableStillEndsWhereTheRestingSheetBegins) {
  preview->showObject(painting, false, false);
  window.resize(Window::openingSize);
  drainMainQueue();
  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}};
  preview->nearObjectsChanged();
  ASSERT_EQ(selectedHeight(), preview->halfState().height(DragSheetState::screenHeight()));
  for (const QSize& size : {Window::smallestSize, Window::openingSize}) {
    SCOPED_TRACE(size.height());
    window.resize(size);
    drainMainQueue();
    const int sheet = static_cast<int>(preview->halfState().height(preview->view()->height()));
    const int bar = preview->bottomView()->height();
    EXPECT_EQ(preview->mainObjectView()->layout()->contentsMargins().bottom(), std::max(0, sheet - bar));
  }
}

// A place with its picture, a text, a spoken text and its contents, opened with objects near by: it opens at its
// top, with its picture and name in sight, whatever the sheet and the phone.
TEST_F(PreviewViewControllerTest, APlaceOpensAtItsTop) {
  PreviewObjects::writePicture("F-HALL", QColor(120, 80, 40));
  PreviewObjects::writeText("T-ABOUT", QString("The hall of the civic guard. ").repeated(20));
  for (const char* child : {"ROOM-1", "ROOM-2", "ROOM-3", "ROOM-4"})
    PreviewObjects::add(child, {{"Description", child}, {"ParentObjectId", "HALL"}});
  const auto hall = PreviewObjects::add(
      "HALL", {{"Description", "City museum"}},
      {{"AVATAR", {{"MediaType", "avatar"}, {"Description", "City museum"}}, {}, "F-HALL"},
       {"ABOUT", {{"MediaType", "textDoc"}, {"Language", "en"}, {"Description", "About"}}, "T-ABOUT"},
       {"SPEAK", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Welcome"}}, "T-EN"}});
  AlertQueue::sequenced().clear();
  for (QDialog* dialog : window.findChildren<QDialog*>()) dialog->close();
  preview->showObject(painting, true, false);
  preview->tableView()->verticalScrollBar()->setValue(preview->tableView()->verticalScrollBar()->maximum());
  manager()->focus(selection("HALL", std::nullopt, true));
  drainMainQueue();
  ASSERT_EQ(preview->objectData(), hall);
  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}, {"ROOM-1", NearObjectInfo::create("AREA", 9)}};
  preview->nearObjectsChanged();
  for (const QSize& size : Screenshots::phoneSizes()) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    drainMainQueue();
    for (const auto& state : {preview->halfState(), preview->collapsedState(), preview->expandedState()}) {
      preview->dragSheet()->moveToState(state, false);
      drainMainQueue();
      EXPECT_EQ(preview->tableView()->verticalScrollBar()->value(), 0);
    }
  }
}

// The resting sheet rises above the tab bar by its grip and its heading, and the page ends where it begins.
TEST_F(PreviewViewControllerTest, TheRestingSheetShowsItsHeadingAboveTheTabBarAndThePageEndsAboveIt) {
  preview->showObject(painting, false, false);
  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}};
  preview->nearObjectsChanged();
  preview->dragSheet()->moveToState(preview->collapsedState(), false);
  const auto inWindow = [this](const QWidget* widget) { return QRect(widget->mapTo(&window, QPoint()), widget->size()); };
  for (const QSize& size : Screenshots::phoneSizes()) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    drainMainQueue();
    const int barTop = inWindow(preview->bottomView()).top();
    const int sheetTop = inWindow(preview->dragSheet()->view()).top();
    EXPECT_GE(barTop - sheetTop, 44);
    EXPECT_LE(barTop - sheetTop, 60);
    const QRect heading = inWindow(preview->slideUpView()->headerLabel());
    EXPECT_TRUE(preview->slideUpView()->headerLabel()->isVisible());
    EXPECT_GE(heading.top(), sheetTop);
    EXPECT_LE(heading.bottom(), barTop) << "the heading says what the sheet holds";
    EXPECT_LE(inWindow(preview->tableView()->viewport()).bottom(), sheetTop) << "no row lies under the sheet";
  }
}

TEST_F(PreviewViewControllerTest, TheExpandedSheetTakesTheTouchesOfThePreview) {
  preview->view();
  preview->dragSheetDidChangeState(preview->expandedState());
  EXPECT_TRUE(preview->mainObjectView()->testAttribute(Qt::WA_TransparentForMouseEvents));
  preview->dragSheetDidChangeState(PreviewViewController::hiddenState());
  EXPECT_FALSE(preview->mainObjectView()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The sheet measures its heights against the window it covers; the preview and the list in the sheet
// make room by the same measure.
TEST_F(PreviewViewControllerTest, TheTableAndTheTilesMakeRoomForTheSheetAtEveryHeight) {
  preview->view();
  for (const auto& state : {preview->collapsedState(), preview->halfState(), preview->expandedState()}) {
    preview->dragSheetDidChangeState(state);
    const int sheet = static_cast<int>(state.height(window.height()));
    const int bar = preview->bottomView()->height();
    EXPECT_EQ(preview->mainObjectView()->layout()->contentsMargins().bottom(), std::max(0, sheet - bar));
    EXPECT_EQ(preview->slideUpView()->scrollView()->widget()->layout()->contentsMargins().bottom(),
              std::max(0, preview->view()->height() - sheet - bar));
  }
}

TEST_F(PreviewViewControllerTest, WithoutAWindowTheSheetFallsBackToSharesOfTheScreen) {
  window.hide();
  const double screenHeight = DragSheetState::screenHeight();
  EXPECT_DOUBLE_EQ(preview->collapsedState().height(screenHeight), 0.05 * screenHeight);
  EXPECT_DOUBLE_EQ(preview->expandedState().height(screenHeight), 0.85 * screenHeight);
}

TEST_F(PreviewViewControllerTest, OnlyWebAddressesAreOpenedAndEachAsItsEntrySays) {
  preview->showObject(painting, true, false);
  preview->openMediaEntry("INSIDE");
  EXPECT_EQ(preview->presentedViewController(), browser);
  EXPECT_EQ(preview->toBrowserSegueUrl(), QUrl("https://example.org/inside"));
  preview->dismiss(false);

  preview->openMediaEntry("OUTSIDE");
  preview->openMediaEntry("FILE");
  preview->openMediaEntry("SCRIPT");
  EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("https://example.org/out")});

  const size_t queued = AlertQueue::sequenced().count();
  preview->openMediaEntry("ASK");
  preview->openMediaEntry("ASK");
  EXPECT_TRUE(AlertQueue::sequenced().isPending(PreviewViewController::requestOpeningAlertId));
  EXPECT_LE(AlertQueue::sequenced().count(), queued + 1) << "one question however often the link is tapped";
}

// Links as authors write them on the web admin, spaces and all, open as a browser's address bar opens them, in the
// guide or outside as the entry says; one that is no web address stays closed and is logged as it was written, its
// control characters escaped and its user part left out.
TEST_F(PreviewViewControllerTest, AWrittenLinkOpensAsABrowserOpensItAndARefusedOneIsLoggedAsWritten) {
  struct Case {
    QString written;
    const char* openingMode;
    std::optional<QString> opened;
    QString logged;
  };
  const std::vector<Case> cases{
      {"https://museum.example/Museum Guide.pdf", "externally", "https://museum.example/Museum%20Guide.pdf", {}},
      {"https://museum.example/tours?day=next Sunday", "externally", "https://museum.example/tours?day=next%20Sunday",
       {}},
      {"http://museum.example/plan#Floor 2", "externally", "http://museum.example/plan#Floor%202", {}},
      {"https://museum.example/Museum Guide.pdf", "internally", "https://museum.example/Museum%20Guide.pdf", {}},
      {" https://museum.example/shop\n", "externally", "https://museum.example/shop", {}},
      {"ftp://guest:secret@museum.example/Museum Guide.pdf", "externally", std::nullopt,
       "Preview: link not opened: ftp://museum.example/Museum Guide.pdf"},
      {"javascript:alert(1)\nPreview: opened", "internally", std::nullopt,
       "Preview: link not opened: javascript:alert(1)\\nPreview: opened"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.toStdString() + " " + c.openingMode);
    const auto linked = PreviewObjects::add(QStringLiteral("LINKED-%1").arg(index++), {{"Description", "Guide"}},
                                            {{"LINK",
                                              {{"MediaType", "webLink"},
                                               {"Description", "Museum guide"},
                                               {"LinkUrl", c.written},
                                               {"OpeningMode", c.openingMode}}}});
    preview->showObject(linked, true, false);
    drainMainQueue();
    opener->opened.clear();
    const LogCapture log;
    touchHomeRow<ObjectExternalLinkCell>(*preview, PreviewDataModel::SectionType::externalLink, [](auto& row) {
      QTest::mouseClick(row.collectionView().viewport(), Qt::LeftButton, {},
                        row.collectionView().frameForItem({0, 0}).center());
    });
    drainMainQueue();
    const QStringList opened = [&] {
      QStringList urls;
      for (const QUrl& url : opener->opened) urls << url.toString(QUrl::FullyEncoded);
      if (preview->presentedViewController() == browser) urls << preview->toBrowserSegueUrl()->toString(QUrl::FullyEncoded);
      return urls;
    }();
    EXPECT_EQ(opened, c.opened ? QStringList{*c.opened} : QStringList{});
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(log.contains(c.logged)) << log.lines().join("\n").toStdString();
    }
    if (preview->presentedViewController()) preview->dismiss(false);
  }
}

TEST_F(PreviewViewControllerTest, ASpokenTextPlaysAndASoundtrackOfItDoesNothing) {
  preview->showObject(painting, true, false);
  EXPECT_TRUE(audio->played.isEmpty());
  preview->openMediaEntry("SUB");
  EXPECT_TRUE(audio->played.isEmpty());
  preview->openMediaEntry("SPEAK");
  EXPECT_EQ(audio->played, QStringList({"T-EN"}));
  audio->finish();
  EXPECT_EQ(audio->played, QStringList({"T-EN", "T-EN"})) << "the player goes on to the soundtrack";
}

TEST_F(PreviewViewControllerTest, TheHistoryButtonOpensTheOwnObjectsWhichKnowTheHome) {
  preview->view();
  ASSERT_TRUE(preview->performSegue(PreviewViewController::historySegue));
  const auto stack = std::dynamic_pointer_cast<NavigationController>(preview->presentedViewController());
  ASSERT_NE(stack, nullptr);
  const auto objects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->selectObjectDelegate.lock(), preview) << "an opened object is shown on the home";
  preview->dismiss(false);
}

TEST_F(PreviewViewControllerTest, TheObjectEditorOpensOnTheObjectTheActivationHandsOver) {
  preview->view();
  manager()->delegate()->openObjectEditor(painting);
  drainMainQueue();
  const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(preview->presentedViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(preview->objectData(), painting);
  const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(editor->viewControllers().front());
  ASSERT_NE(dataTab, nullptr);
  EXPECT_EQ(dataTab->objectData(), painting);
}

TEST_F(PreviewViewControllerTest, TheSettingsButtonOpensTheSettingsInTheHomesNavigation) {
  const auto navigation = NavigationController::create(preview);
  navigation->setNavigationBarHidden(true);
  window.setRootViewController(navigation);
  drainMainQueue();
  ASSERT_TRUE(pressSettings());
  EXPECT_NE(std::dynamic_pointer_cast<SettingsTabBarController>(navigation->topViewController()), nullptr);
  EXPECT_FALSE(navigation->navigationBar()->isHidden());
  navigation->popViewController(false);
  EXPECT_TRUE(navigation->navigationBar()->isHidden());
  window.setRootViewController(preview);
}

// A mural told two ways: for looking at (content that needs sight) and for touching (content for visually impaired
// visitors); its group leaves both flags at their defaults. The visitor switches the visually impaired mode on in the
// general settings and comes back: the home tells the mural by touch, without being asked again.
TEST_F(PreviewViewControllerTest, TheVisuallyImpairedSwitchOfTheSettingsDecidesTheShownObjectsTextAtOnce) {
  const auto group = (*WorldServerData::shared()->groups())[QString()];
  group->contentFlagList = {
      {"forVImpaired", "For the visually impaired", FilterData::FilterState::avoid, false, false},
      {"nonVImpaired", "Needs sight", FilterData::FilterState::irrelevant, false, false}};
  group->rebuildContentFlagDefaults();
  PreviewObjects::writeText("T-LOOK", "Look at the blue of the sea.");
  PreviewObjects::writeText("T-TOUCH", "Feel the waves carved into the stone.");
  PreviewObjects::add(
      "MURAL", {{"Description", "Harbour mural"}},
      {{"LOOK", {{"MediaType", "speak"}, {"Language", "en"}, {"ContentFlag_nonVImpaired", "true"}}, "T-LOOK"},
       {"TOUCH", {{"MediaType", "speak"}, {"Language", "en"}, {"ContentFlag_forVImpaired", "true"}}, "T-TOUCH"}});
  const auto navigation = NavigationController::create(preview);
  navigation->setNavigationBarHidden(true);
  window.setRootViewController(navigation);
  manager()->focus(selection("MURAL", std::nullopt, true));
  drainMainQueue();
  const auto model = preview->dataSource()->previewDataModel();
  // The spoken texts the home offers besides its player's.
  const auto offeredTexts = [&model] {
    for (const auto& section : model->sections()) {
      if (section->type() == PreviewDataModel::SectionType::soundtrack) return section->ids();
    }
    return QStringList();
  };
  ASSERT_EQ(model->selectedMainSpeakId(), "LOOK");
  ASSERT_EQ(offeredTexts(), (QStringList{"LOOK", "TOUCH"}));

  ASSERT_TRUE(pressSettings());
  const auto settings = std::dynamic_pointer_cast<SettingsTabBarController>(navigation->topViewController());
  ASSERT_NE(settings, nullptr);
  settings->tabButtons().at(1)->click();
  drainMainQueue();
  const auto general = std::dynamic_pointer_cast<GeneralSettingsViewController>(settings->viewControllers().at(1));
  ASSERT_NE(general, nullptr);
  const IndexPath modeRow{static_cast<int>(GeneralSettingsViewController::Section::accessibility), 0};
  general->tableView()->scrollToRow(modeRow);
  general->tableView()->layoutRows();
  auto* modeCell = dynamic_cast<EnableCell*>(general->tableView()->cellForRow(modeRow));
  ASSERT_NE(modeCell, nullptr);
  ASSERT_EQ(modeCell->textLabel()->text(), "Mode for the visually impaired");
  QTest::mouseClick(modeCell->enableSwitch(), Qt::LeftButton);
  drainMainQueue();
  ASSERT_TRUE(SettingsManager::shared()->isVisuallyImpairedMode());
  navigation->popViewController(false);
  drainMainQueue();

  EXPECT_EQ(model->selectedMainSpeakId(), "TOUCH");
  EXPECT_TRUE(offeredTexts().isEmpty()) << "the text that needs sight is left out";
  window.setRootViewController(preview);
}

TEST_F(PreviewViewControllerTest, AFocusedObjectArrivesOnTheScreenOnTheMainThread) {
  manager()->focus(selection("PAINTING", std::nullopt, true, false));
  drainMainQueue();
  ASSERT_EQ(preview->objectData(), painting);
  EXPECT_EQ(preview->dataSource()->presentedObjectData(), painting);

  std::thread([this] { manager()->delegate()->presentObject(nullptr, true, false); }).join();
  EXPECT_EQ(preview->objectData(), painting) << "not before the main thread runs it";
  drainMainQueue();
  EXPECT_EQ(preview->objectData(), nullptr);
  EXPECT_TRUE(preview->mainObjectView()->isHidden());

  const auto delegate = manager()->delegate();
  window.setRootViewController(nullptr);
  preview.reset();
  delegate->presentObject(painting, true, false);
  delegate->exclusiveModeChanged();
  drainMainQueue();
}

TEST_F(PreviewViewControllerTest, WithNothingShownTheBarsKeepTheirPlaces) {
  preview->showObject(nullptr, false, false);
  drainMainQueue();
  EXPECT_TRUE(preview->mainObjectView()->isHidden());
  EXPECT_EQ(preview->bottomView()->geometry().bottom(), preview->view()->rect().bottom());
}

TEST_F(PreviewViewControllerTest, WhileOnScreenTheHomeAsksForTheBestLocation) {
  QFile still(home.filePath("still.jsonl"));
  ASSERT_TRUE(still.open(QIODevice::WriteOnly));
  still.close();
  const auto sensors = ReplayDeviceSensors::create(still.fileName());
  SharedInstance<DevicePositionManager>::replace(DevicePositionManager::create(sensors, QUuid::createUuid()));
  using Accuracy = DeviceSensors::DesiredAccuracy;
  struct Step {
    const char* name;
    std::function<void()> action;
    Accuracy accuracy;
  };
  const std::vector<Step> steps{
      {"appearing",
       [&] {
         window.hide();
         window.show();
       },
       Accuracy::bestForNavigation},
      {"covered by another screen", [&] { preview->performSegue(PreviewViewController::settingsSegue); },
       Accuracy::nearestTenMeters},
      {"uncovered", [&] { preview->presentedViewController()->dismiss(false); }, Accuracy::bestForNavigation}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_TRUE(waitUntil([&] { return sensors->desiredAccuracy() == step.accuracy; }));
  }
}

TEST_F(PreviewViewControllerTest, AChangeOfExclusiveModeKeepsThePlayingText) {
  preview->showObject(painting, true, true);
  EXPECT_EQ(audio->played, QStringList({"T-EN"}));
  preview->exclusiveModeChanged();
  audio->finish();
  EXPECT_EQ(audio->played, QStringList({"T-EN", "T-EN"})) << "the chain went on after the rebuild";
}

TEST_F(PreviewViewControllerTest, GroupPagesOpenOnlyForWebAddresses) {
  preview->view();
  preview->openBrowser(QUrl("file:///etc/passwd"), true, nullptr);
  EXPECT_EQ(preview->presentedViewController(), nullptr);
  preview->openBrowser(QUrl("https://example.org/terms"), true, nullptr);
  EXPECT_EQ(preview->presentedViewController(), browser);
}

TEST_F(PreviewViewControllerTest, ALongPressOnHomeLeavesTheSpotAndStartsAfreshAtTheRoot) {
  ServerCommunicationManager::shared()->persistentData().rootObjectId = "PAINTER";
  manager()->focus(selection("PAINTING", std::nullopt, true));
  drainMainQueue();
  manager()->setExclusiveSpotInfo(selection("HALL"));
  preview->updateControls();
  ASSERT_TRUE(preview->homeButton()->isEnabled()) << "home is the spot, which is not shown";
  EXPECT_TRUE(preview->leaveExclusiveModeButton()->isVisible());

  auto* press = preview->homeButton()->findChild<LongPressDetector*>();
  ASSERT_NE(press, nullptr);
  press->timer().setInterval(0);
  QTest::mousePress(preview->homeButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !manager()->exclusiveSpotInfo(); }));
  QTest::mouseRelease(preview->homeButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(preview->objectData()->objectId(), "PAINTER");
}

TEST_F(PreviewViewControllerTest, TheHomeButtonIsHighlightedExactlyWhileInsideAnExclusiveSpot) {
  PreviewObjects::add("HALL", {{"Description", "Night watch room"}});
  ServerCommunicationManager::shared()->persistentData().rootObjectId = "PAINTER";
  manager()->focus(selection("PAINTING", std::nullopt, true));
  drainMainQueue();
  struct Step {
    const char* name;
    std::function<void()> action;
    bool highlighted;
  };
  const std::vector<Step> steps{
      {"outside", [] {}, false},
      {"entered",
       [&] {
         manager()->setExclusiveSpotInfo(selection("HALL"));
         preview->exclusiveModeChanged();
         Screenshots::saveAtPhoneSizes(window, "Preview", "exclusive-spot");
       },
       true},
      {"home tapped, to the spot", [&] { QTest::mouseClick(preview->homeButton(), Qt::LeftButton); }, true},
      {"left", [&] { preview->leaveExclusiveModeButton()->click(); }, false},
      {"home tapped, to the root", [&] { QTest::mouseClick(preview->homeButton(), Qt::LeftButton); }, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    drainMainQueue();
    EXPECT_EQ(preview->homeButton()->isChecked(), step.highlighted);
  }
}

// A locked object near by: its tile says so, and a tap on it brings the lock's explanation instead of the
// object.
TEST_F(PreviewViewControllerTest, ALockedObjectNearByIsShownLockedAndStaysClosed) {
  PreviewObjects::add("VAULT", {{"Description", "The vault"}, {"NeedUnlock", "true"}});
  manager()->focus(selection("PAINTING", std::nullopt, true));
  drainMainQueue();
  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}, {"VAULT", NearObjectInfo::create("AREA", 7)}};
  preview->nearObjectsChanged();
  const auto& tiles = preview->slideUpView()->tiles();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].objectId, "PAINTER");
  EXPECT_EQ(tiles[0].lockMode, ObjectLockMode::normal);
  EXPECT_EQ(tiles[1].objectId, "VAULT");
  EXPECT_EQ(tiles[1].lockMode, ObjectLockMode::isLocked);

  tiles[1].select();
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::custom().isPending(MainPreviewManager::objectLockedAlertId));
  EXPECT_EQ(preview->objectData(), painting);
  AlertQueue::custom().clear();
}

// The place of an unlock hint goes to the picker of navigation apps, which offers at least the desktop's map.
TEST_F(PreviewViewControllerTest, AnUnlockHintsPlaceIsOfferedToTheNavigationApps) {
  addServerObject("VAULT", {{"NeedUnlock", "true"}},
                  {{"AT-DOOR",
                    {{"ActivatorType", "location"},
                     {"ObjectCoords", "lat:48.100000,lon:11.500000,rad:20.000000"},
                     {"Description", "At the vault's door"}}}});
  manager()->focus(selection("VAULT", std::nullopt, true));
  ASSERT_TRUE(waitUntil([] { return CustomAlertPresentationManager::shared()->currentAlert() != nullptr; }));
  auto* hint = AlertsOnScreen::cell(CustomAlertPresentationManager::shared()->currentAlert(), "At the vault's door");
  ASSERT_NE(hint, nullptr);
  AlertsOnScreen::tap(hint);
  EXPECT_TRUE(AlertQueue::sequenced().isPending("NavigationAppPicker"));
  EXPECT_TRUE(opener->opened.isEmpty()) << "nothing opens before the visitor has chosen";
}

// The desktop takes the link to no application: the visitor learns so, with the place's coordinates in plain decimals
// to copy.
TEST_F(PreviewViewControllerTest, WhenNothingTakesTheWayThereTheVisitorGetsThePlaceToCopy) {
  opener->accepts = false;
  addServerObject("VAULT", {{"NeedUnlock", "true"}},
                  {{"AT-DOOR",
                    {{"ActivatorType", "location"},
                     {"ObjectCoords", "lat:51.477800,lon:-0.000010,rad:20.000000"},
                     {"Description", "At the vault's door"}}}});
  // The location question the sensing asks has nothing to do with the way to the vault.
  AlertQueue::sequenced().clear();
  for (QDialog* dialog : window.findChildren<QDialog*>()) dialog->close();
  manager()->focus(selection("VAULT", std::nullopt, true));
  ASSERT_TRUE(waitUntil([] { return CustomAlertPresentationManager::shared()->currentAlert() != nullptr; }));
  auto* hint = AlertsOnScreen::cell(CustomAlertPresentationManager::shared()->currentAlert(), "At the vault's door");
  ASSERT_NE(hint, nullptr);
  AlertsOnScreen::tap(hint);
  const auto shownDialog = [this]() -> QDialog* {
    for (auto* dialog : window.findChildren<QDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  AlertsOnScreen::press(shownDialog(), "Apple Maps");
  ASSERT_EQ(opener->opened.size(), 1);
  ASSERT_TRUE(waitUntil([&] {
    return shownDialog() && AlertsOnScreen::texts(shownDialog()).contains("No application opened the place");
  }));
  EXPECT_TRUE(AlertsOnScreen::texts(shownDialog())
                  .contains("Nothing on this computer took the way to 51.4778,-0.00001. Copy the coordinates to look "
                            "them up in a map."))
      << AlertsOnScreen::texts(shownDialog()).join('|').toStdString();
  Screenshots::saveAtPhoneSizes(window, "Preview", "place-not-opened");
  AlertsOnScreen::press(shownDialog(), "Copy coordinates");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "51.4778,-0.00001");
  EXPECT_TRUE(waitUntil([&] { return shownDialog() == nullptr; }));
}

// The painting with the sheet of objects near by at rest, half open and open, the alert of a locked object, and
// the home with nothing to show: each with the texts the visitor reads there, whole, and the bar's four
// buttons side by side under them.
TEST_F(PreviewViewControllerTest, PicturesOfThePreviewInItsMainStates) {
  PreviewObjects::writePicture("F-PAINTING", QColor(120, 80, 40));
  PreviewObjects::writeText("T-ABOUT", "Painted in 1642 for the hall of the civic guard.");
  PreviewObjects::add("HALL", {{"Description", "Night watch room"}});
  PreviewObjects::add("DETAIL", {{"Description", "The captain"}, {"ParentObjectId", "FULL"}});
  PreviewObjects::add("VAULT", {{"Description", "The vault"}, {"NeedUnlock", "true"}});
  const auto full = PreviewObjects::add(
      "FULL", {{"Description", "The night watch"}, {"ParentObjectId", "HALL"}},
      {{"AVATAR", {{"MediaType", "avatar"}, {"Description", "The night watch"}}, {}, "F-PAINTING"},
       {"ABOUT", {{"MediaType", "textDoc"}, {"Language", "en"}, {"Description", "About the painting"}}, "T-ABOUT"},
       {"SPEAK", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Welcome"}}, "T-EN"},
       {"SPEAK2", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "The painter"}}, "T-EN"},
       {"SITE", {{"MediaType", "webLink"}, {"Description", "The museum's page"}, {"LinkUrl", "https://example.org"}}},
       {"TO-VAULT", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "VAULT"}}}});
  // The location question the sensing asks has nothing to do with these pictures.
  AlertQueue::sequenced().clear();
  for (QDialog* dialog : window.findChildren<QDialog*>()) dialog->close();
  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}, {"HALL", NearObjectInfo::create("AREA", 9)},
          {"VAULT", NearObjectInfo::create("AREA", 12)}};
  preview->nearObjectsChanged();
  manager()->focus(selection("FULL", std::nullopt, true));
  drainMainQueue();
  preview->showObject(full, false, false);
  const auto readsWhole = [this] {
    EXPECT_EQ(ShownText::cuts(window), QStringList());
    EXPECT_EQ(ShownText::elided(window), QStringList());
  };
  const auto barShows = [this](bool homeEnabled) {
    auto buttons = preview->bottomView()->findChildren<QToolButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList titles;
    for (QToolButton* button : buttons) {
      titles.append(button->text());
      EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
      EXPECT_FALSE(button->isChecked()) << button->text().toStdString();
      EXPECT_EQ(button->isEnabled(), button != preview->homeButton() || homeEnabled) << button->text().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Home", "History", "Settings", "Scan"}));
    EXPECT_EQ(ShownText::overlaps({buttons.begin(), buttons.end()}), QStringList());
  };
  const auto tileOf = [this](int item) {
    return static_cast<ObjectTileCell*>(preview->slideUpView()->collectionView().cellForItem({0, item}));
  };
  Screenshots::saveAtPhoneSizes(window, "Preview", "object-sheet-collapsed", [&] {
    readsWhole();
    barShows(true);
    const QStringList shown = ShownText::inSight(window);
    EXPECT_THAT(shown, IsSupersetOf({"Language: English", "The night watch", "Nearby", "Home", "History",
                                     "Settings", "Scan"}));
    EXPECT_THAT(shown, Not(Contains("Rembrandt"))) << "the sheet at rest shows its heading only";
  });
  preview->dragSheet()->moveToState(preview->halfState(), false);
  Screenshots::saveAtPhoneSizes(window, "Preview", "object-sheet-half", [&] {
    readsWhole();
    barShows(true);
    EXPECT_THAT(ShownText::inSight(window), IsSupersetOf({"The night watch", "Nearby", "Rembrandt", "Night watch room"}));
  });
  preview->dragSheet()->moveToState(preview->expandedState(), false);
  Screenshots::saveAtPhoneSizes(window, "Preview", "object-sheet-expanded", [&] {
    readsWhole();
    barShows(true);
    const QStringList shown = ShownText::inSight(window);
    EXPECT_THAT(shown, IsSupersetOf({"Nearby", "Rembrandt", "Night watch room", "The vault"}));
    EXPECT_THAT(shown, Not(Contains("The night watch"))) << "the open sheet covers the object";
    ASSERT_NE(tileOf(2), nullptr);
    EXPECT_EQ(tileOf(2)->titleLabel()->text(), "The vault");
    EXPECT_TRUE(tileOf(2)->lockOvelayView()->isVisible());
    EXPECT_FALSE(tileOf(2)->lockOvelayView()->pixmap().isNull());
  });
  preview->dragSheet()->moveToState(preview->collapsedState(), false);
  manager()->focus(selection("VAULT", std::nullopt, true));
  drainMainQueue();
  presentNextCustomAlert();
  Screenshots::saveAtPhoneSizes(window, "Preview", "locked-object", [&] {
    readsWhole();
    EXPECT_EQ(ShownText::inSight(window),
              QStringList({"Locked object", "This object is still locked. Keep exploring to unlock it.", "Cancel"}));
  });
  CustomAlertPresentationManager::shared()->dismiss();
  AlertQueue::custom().clear();
  near.clear();
  preview->nearObjectsChanged();
  preview->showObject(nullptr, false, false);
  Screenshots::saveAtPhoneSizes(window, "Preview", "nothing-shown", [&] {
    readsWhole();
    barShows(false);
    EXPECT_EQ(ShownText::inSight(window),
              QStringList({"Welcome to the guide",
                           "Nothing is shown yet. Tap Scan and point the camera at a picture or a code, or walk up to a "
                           "piece: what the guide finds appears here.",
                           "Home", "History", "Settings", "Scan"}));
    const auto labels = preview->emptyView()->findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->isVisible() && !label->pixmap().isNull(); }),
              1)
        << "the scan symbol above the texts";
  });
}

}  // namespace preview_view_controller_test
