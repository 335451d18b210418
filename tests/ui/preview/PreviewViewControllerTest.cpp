#include "core/AlertQueue.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/PlaceholderViewController.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using NearObjects = PhysicalObjectsManager::NearObjects;
using NearObjectInfo = PhysicalObjectsManager::NearObjectInfo;

class RecordingUrlOpener : public UrlOpener {
 public:
  QList<QUrl> opened;

 protected:
  bool openWithSystem(const QUrl& url) override {
    opened.append(url);
    return true;
  }
};

// Stands in for the in-app browser, which would go to the internet.
class BrowserStandIn : public ViewController {};

// The home screen in a 360 x 640 window, showing a painting with links of every opening mode.
class PreviewViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<AudioDataManager>::replace(audio);
    SharedInstance<UrlOpener>::replace(opener);
    const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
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
    screen->setNearObjectsSource([this] { return near; });
    window.setRootViewController(screen);
    window.resize(360, 640);
    window.show();
    screen->registerSegue(PreviewViewController::browserSegue, Segue::Kind::presentFullScreen,
                          [this] { return browser; });
  }
  void TearDown() override {
    AlertQueue::sequenced().clear();
    SharedInstance<UrlOpener>::reset();
    SharedInstance<AudioDataManager>::reset();
  }
  std::vector<double> stateHeights() const {
    std::vector<double> heights;
    for (const auto& state : screen->dragSheet()->availableStates())
      heights.push_back(state.height(DragSheetState::screenHeight()));
    return heights;
  }
  double selectedHeight() const {
    return screen->dragSheet()->selectedState()->height(DragSheetState::screenHeight());
  }

  const Animations::Disabled noAnimations;
  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ObjectLocalData> painting;
  NearObjects near;
  std::shared_ptr<BrowserStandIn> browser = std::make_shared<BrowserStandIn>();
  Window window;
  std::shared_ptr<PreviewViewController> screen = PreviewViewController::create();
};

}  // namespace

TEST_F(PreviewViewControllerTest, TheSheetOpensForObjectsNearByAndStaysClosedWithoutThem) {
  screen->showObject(painting, false, false);
  EXPECT_EQ(stateHeights(), std::vector<double>{0});
  EXPECT_EQ(selectedHeight(), 0);

  near = {{"PAINTER", NearObjectInfo::create("AREA", 5)}};
  screen->nearObjectsChanged();
  const double collapsed = screen->collapsedState().height(DragSheetState::screenHeight());
  EXPECT_EQ(stateHeights().size(), 3u);
  EXPECT_EQ(stateHeights().front(), collapsed);
  EXPECT_EQ(selectedHeight(), screen->halfState().height(DragSheetState::screenHeight()));

  screen->dragSheet()->moveToState(screen->expandedState(), false);
  screen->nearObjectsChanged();
  EXPECT_EQ(selectedHeight(), screen->expandedState().height(DragSheetState::screenHeight()))
      << "the same objects near by leave the sheet where it is";
  screen->showObject(painting, true, false);
  EXPECT_EQ(selectedHeight(), screen->expandedState().height(DragSheetState::screenHeight()))
      << "the visitor's own choice keeps the sheet";
  screen->showObject(painting, false, false);
  EXPECT_EQ(selectedHeight(), collapsed) << "an automatic presentation makes room";
}

TEST_F(PreviewViewControllerTest, TheExpandedSheetTakesTheTouchesOfThePreview) {
  screen->view();
  screen->dragSheetDidChangeState(screen->expandedState());
  EXPECT_TRUE(screen->mainObjectView()->testAttribute(Qt::WA_TransparentForMouseEvents));
  screen->dragSheetDidChangeState(PreviewViewController::hiddenState());
  EXPECT_FALSE(screen->mainObjectView()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PreviewViewControllerTest, WithoutAWindowTheSheetFallsBackToSharesOfTheScreen) {
  window.hide();
  const double screenHeight = DragSheetState::screenHeight();
  EXPECT_DOUBLE_EQ(screen->collapsedState().height(screenHeight), 0.05 * screenHeight);
  EXPECT_DOUBLE_EQ(screen->expandedState().height(screenHeight), 0.85 * screenHeight);
}

TEST_F(PreviewViewControllerTest, OnlyWebAddressesAreOpenedAndEachAsItsEntrySays) {
  screen->showObject(painting, true, false);
  screen->openMediaEntry("INSIDE");
  EXPECT_EQ(screen->presentedViewController(), browser);
  EXPECT_EQ(screen->toBrowserSegueUrl(), QUrl("https://example.org/inside"));
  screen->dismiss(false);

  screen->openMediaEntry("OUTSIDE");
  screen->openMediaEntry("FILE");
  screen->openMediaEntry("SCRIPT");
  EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("https://example.org/out")});

  const size_t queued = AlertQueue::sequenced().count();
  screen->openMediaEntry("ASK");
  screen->openMediaEntry("ASK");
  EXPECT_TRUE(AlertQueue::sequenced().isPending(PreviewViewController::requestOpeningAlertId));
  EXPECT_LE(AlertQueue::sequenced().count(), queued + 1) << "one question however often the link is tapped";
}

TEST_F(PreviewViewControllerTest, ASpokenTextPlaysAndASoundtrackOfItDoesNothing) {
  screen->showObject(painting, true, false);
  EXPECT_TRUE(audio->played.isEmpty());
  screen->openMediaEntry("SUB");
  EXPECT_TRUE(audio->played.isEmpty());
  screen->openMediaEntry("SPEAK");
  EXPECT_EQ(audio->played, QStringList({"T-EN"}));
  audio->finish();
  EXPECT_EQ(audio->played, QStringList({"T-EN", "T-EN"})) << "the player goes on to the soundtrack";
}

TEST_F(PreviewViewControllerTest, TheWaysOutLeadToPlaceholdersUntilTheirScreensExist) {
  screen->view();
  for (const auto& segue : {PreviewViewController::cameraSegue, PreviewViewController::settingsSegue,
                            PreviewViewController::historySegue, PreviewViewController::objectEditorSegue}) {
    ASSERT_TRUE(screen->performSegue(segue));
    const auto placeholder = std::dynamic_pointer_cast<PlaceholderViewController>(screen->presentedViewController());
    ASSERT_NE(placeholder, nullptr) << segue.toStdString();
    EXPECT_TRUE(placeholder->messageLabel()->text().contains(placeholder->screenName()));
    screen->dismiss(false);
  }
}
