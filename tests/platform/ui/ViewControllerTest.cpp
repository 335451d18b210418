/*
 * Drives screens through a real window and the navigation, tab, presentation and parent-child
 * containers, and checks which life-cycle calls each screen gets and in what order. Journaling
 * screens append their calls to one list shared by the fixture, so the interleaving between two
 * screens shows up as the order of the entries. A test usually sets up its screens, empties the
 * journal, performs one action and compares what was written. The fixture keeps animations off so
 * that transitions finish within the call; the teardown test at the end needs them on and so stays
 * outside the fixture.
 */
#include "platform/ui/Animations.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationLayer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace view_controller_test {

namespace {

// Writes every life-cycle call into a shared journal as "<name> <call>".
class JournalingScreen : public ViewController {
 public:
  static std::shared_ptr<JournalingScreen> create(QString name, QStringList* journal) {
    // The constructor is private, so std::make_shared can't reach it.
    auto screen = std::shared_ptr<JournalingScreen>(new JournalingScreen(journal));
    screen->setTitle(name);
    return screen;
  }

  std::function<void(const Segue&)> onPrepare;

 protected:
  QWidget* loadView() override {
    auto* label = new QLabel(title());
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    return label;
  }
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void prepare(const Segue& segue) override {
    note("prepare " + segue.identifier);
    if (onPrepare) onPrepare(segue);
  }

 private:
  explicit JournalingScreen(QStringList* journal) : _journal(journal) {}
  // The title is read at the time of the call, so an entry carries the name the screen has then;
  // two screens with the same title can't be told apart in the journal.
  void note(const QString& call) { _journal->append(title() + " " + call); }

  // Not owned: the list must outlive the screen, which may still write to it while its window is
  // being torn down.
  QStringList* _journal;
};

// A screen that, as it goes, notes whether the widgets it shows went before it.
class ViewCheckingScreen : public ViewController {
 public:
  static std::shared_ptr<ViewCheckingScreen> create(const QString& name, QStringList* viewsGoneFirst) {
    auto screen = std::shared_ptr<ViewCheckingScreen>(new ViewCheckingScreen(viewsGoneFirst));
    screen->setTitle(name);
    // Loading the view here is what gives the destructor's check its meaning: a view that isn't
    // loaded by then must have been destroyed, as it can't be one that was never made.
    screen->view();
    return screen;
  }
  ~ViewCheckingScreen() override {
    if (!isViewLoaded()) _viewsGoneFirst->append(title());
  }

 private:
  explicit ViewCheckingScreen(QStringList* viewsGoneFirst) : _viewsGoneFirst(viewsGoneFirst) {}

  QStringList* _viewsGoneFirst;
};

class ViewControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<JournalingScreen> screen(const QString& name) { return JournalingScreen::create(name, &journal); }
  // Hands over the entries and leaves the journal empty, so each comparison covers just the calls
  // since the previous take.
  QStringList takeJournal() { return std::exchange(journal, {}); }

  // Held for the whole test, so even transitions asked for with animated set to true have
  // delivered their didAppear and didDisappear calls when the next line runs.
  const Animations::Disabled noAnimations;
  QStringList journal;
  // Declared after the journal and therefore destroyed before it: screens that the window lets go
  // of can still write their last calls.
  Window window;
};

}  // namespace

TEST_F(ViewControllerTest, TheViewLoadsOnceOnFirstUse) {
  const auto home = screen("Home");
  EXPECT_FALSE(home->isViewLoaded());
  QWidget* view = home->view();
  EXPECT_EQ(home->view(), view);
  EXPECT_EQ(takeJournal(), QStringList{"Home load"});
}

TEST_F(ViewControllerTest, TheRootScreenAppearsAndDisappearsWithTheWindow) {
  const auto home = screen("Home");
  window.setRootViewController(home);
  EXPECT_EQ(takeJournal(), QStringList{"Home load"}) << "a hidden window shows nothing";
  window.show();
  EXPECT_EQ(takeJournal(), (QStringList{"Home willAppear", "Home didAppear"}));
  EXPECT_TRUE(home->isVisible());
  window.hide();
  EXPECT_EQ(takeJournal(), (QStringList{"Home willDisappear", "Home didDisappear"}));
}

TEST_F(ViewControllerTest, PushAndPopTellBothScreensInThePhonesOrder) {
  const auto list = screen("List");
  const auto detail = screen("Detail");
  const auto navigation = NavigationController::create(list);
  window.setRootViewController(navigation);
  window.show();
  // Drops the calls made while the root screen was loading and appearing, so the next comparison
  // starts at the push.
  takeJournal();

  navigation->pushViewController(detail, true);
  // The new screen loads before the old one hears anything, then both "will" calls come before
  // both "did" calls, the leaving screen first in each pair.
  EXPECT_EQ(takeJournal(), (QStringList{"Detail load", "List willDisappear", "Detail willAppear", "List didDisappear",
                                        "Detail didAppear"}));
  EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "Detail");
  EXPECT_TRUE(navigation->navigationBar()->backButton()->isVisibleTo(navigation->view()));
  EXPECT_EQ(navigation->navigationBar()->backButton()->text(), "List");
  Screenshots::saveAtPhoneSizes(window, "NavigationController", "pushed");

  // Goes through the real button rather than popViewController, so the button's connection to the
  // navigation controller is covered too.
  QTest::mouseClick(navigation->navigationBar()->backButton(), Qt::LeftButton);
  EXPECT_EQ(takeJournal(),
            (QStringList{"Detail willDisappear", "List willAppear", "Detail didDisappear", "List didAppear"}));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  // The local variable still holds the popped screen, so this checks that its link to the
  // navigation controller was cleared, not that the screen has gone.
  EXPECT_EQ(detail->navigationController(), nullptr);
  EXPECT_FALSE(navigation->navigationBar()->backButton()->isVisibleTo(navigation->view()));
  EXPECT_EQ(navigation->popViewController(true), nullptr) << "the root screen stays";
}

// The back chevron reads at full strength on the plain bar and on the guide's dark brown one.
TEST_F(ViewControllerTest, TheBackChevronReadsOnTheBar) {
  struct Case {
    const char* name;
    QColor bar;
    QColor tint;
  };
  // A default QColor is invalid, and passing it for both colours selects the plain bar.
  const std::vector<Case> cases{{"plain bar", QColor(), QColor()},
                                {"the guide's bar", QColor(56, 36, 14), QColor(212, 220, 220)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Appearance::shared()->setNavigationBarColor(c.bar);
    Appearance::shared()->setNavigationBarTintColor(c.tint);
    // Built after the colours are set, so the result doesn't depend on an existing bar picking up
    // a later change.
    Window shown;
    const auto navigation = NavigationController::create(screen("List"));
    shown.setRootViewController(navigation);
    shown.show();
    navigation->pushViewController(screen("Detail"), false);
    drainMainQueue();
    QToolButton* back = navigation->navigationBar()->backButton();
    const QImage picture = shown.grab().toImage();
    // Covers the icon plus a margin of 8, not the whole button, so the title beside the chevron
    // has little part in the measurement. The corner is mapped to the window because the picture
    // is of the whole window.
    const QRect chevron(back->mapTo(&shown, QPoint(0, 0)), QSize(back->iconSize().width() + 8, back->height()));
    EXPECT_GE(Contrast::ofInk(picture, chevron), 4.5);
  }
}

TEST_F(ViewControllerTest, ChildScreensComeAndGoWithTheirParent) {
  const auto list = screen("List");
  const auto sheet = screen("Sheet");
  const auto navigation = NavigationController::create(list);
  window.setRootViewController(navigation);
  // Loads the parent's view ahead of the journal being emptied, so that the only load left to
  // record is the child's.
  list->view();
  takeJournal();
  list->addChildWithView(sheet);
  EXPECT_EQ(takeJournal(), QStringList{"Sheet load"}) << "the parent is not on screen yet";
  EXPECT_EQ(sheet->view()->parentWidget(), list->view());
  EXPECT_EQ(sheet->parent(), list);

  window.show();
  EXPECT_EQ(takeJournal(), (QStringList{"List willAppear", "Sheet willAppear", "List didAppear", "Sheet didAppear"}));
  navigation->pushViewController(screen("Detail"), true);
  // In each phase the parent is told first and its child directly after it, before the other
  // screen in the transition gets its call.
  EXPECT_EQ(takeJournal(), (QStringList{"Detail load", "List willDisappear", "Sheet willDisappear", "Detail willAppear",
                                        "List didDisappear", "Sheet didDisappear", "Detail didAppear"}));
  // Brings the list back on screen, which the next step needs: a child added to a visible parent
  // loads and appears at once, whereas the sheet above was only loaded.
  navigation->popViewController(false);
  takeJournal();

  const auto extra = screen("Extra");
  list->addChild(extra);
  EXPECT_EQ(takeJournal(), (QStringList{"Extra load", "Extra willAppear", "Extra didAppear"}));
  list->removeChild(extra);
  EXPECT_EQ(takeJournal(), (QStringList{"Extra willDisappear", "Extra didDisappear"}));
  EXPECT_EQ(extra->parent(), nullptr);
  EXPECT_EQ(list->children().size(), 1u);
}

TEST_F(ViewControllerTest, PopToRootSkipsTheScreensInBetween) {
  const auto navigation = NavigationController::create(screen("A"));
  window.setRootViewController(navigation);
  window.show();
  navigation->pushViewController(screen("B"), false);
  navigation->pushViewController(screen("C"), false);
  takeJournal();
  navigation->popToRootViewController(false);
  // B sits between the two and gets no call at all, since it was neither on screen before nor
  // after.
  EXPECT_EQ(takeJournal(), (QStringList{"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
  EXPECT_EQ(navigation->topViewController()->title(), "A");
}

TEST_F(ViewControllerTest, TheBarShowsTheTopScreensTitleAndButtonsAsTheyChange) {
  const auto list = screen("List");
  const auto navigation = NavigationController::create(list);
  int taps = 0;
  // Set after the navigation controller has taken the screen, so the bar has to follow later
  // changes. The last entry becomes the button's accessible name.
  list->setRightBarButtonItems({{"Add", {}, [&taps] { ++taps; }, "Add an object"}});
  // The tags would vanish from view if the label treated the title as rich text; plain text shows
  // them as typed.
  list->setTitle("<b>Objects</b>");
  NavigationBar* bar = navigation->navigationBar();
  EXPECT_EQ(bar->titleLabel()->text(), "<b>Objects</b>");
  EXPECT_EQ(bar->titleLabel()->textFormat(), Qt::PlainText);
  ASSERT_EQ(bar->rightButtons().size(), 1u);
  EXPECT_EQ(bar->rightButtons().front()->accessibleName(), "Add an object");
  QTest::mouseClick(bar->rightButtons().front(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(ViewControllerTest, ASheetLeavesThePresenterOnScreenAndAFullWindowCoversIt) {
  const auto home = screen("Home");
  window.setRootViewController(home);
  window.show();
  takeJournal();

  const auto sheet = screen("Sheet");
  home->present(sheet, ViewController::Presentation::sheet, true);
  // Home has no entries here, because it stays partly visible behind the sheet and so never
  // disappears.
  EXPECT_EQ(takeJournal(), (QStringList{"Sheet load", "Sheet willAppear", "Sheet didAppear"}));
  EXPECT_EQ(home->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), home);
  auto* layer = window.findChild<PresentationLayer*>();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->container()->geometry().top(), PresentationLayer::sheetTopMargin);
  // QRect::bottom() is top + height - 1, so a sheet reaching the lower edge ends at the height
  // minus one.
  EXPECT_EQ(layer->container()->geometry().bottom(), window.centralWidget()->height() - 1);
  Screenshots::saveAtPhoneSizes(window, "ViewController", "sheet");

  sheet->dismiss(true);
  EXPECT_EQ(takeJournal(), (QStringList{"Sheet willDisappear", "Sheet didDisappear"}));
  // Nothing runs an event loop here, so deferred deletions have to be delivered by hand before the
  // layer can be expected to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<PresentationLayer*>(), nullptr);
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_TRUE(sheet->isViewLoaded()) << "the screen keeps its view";

  const auto cover = screen("Cover");
  home->present(cover, ViewController::Presentation::fullScreen, false);
  EXPECT_EQ(takeJournal(), (QStringList{"Cover load", "Cover willAppear", "Home willDisappear", "Cover didAppear",
                                        "Home didDisappear"}));
  // Called on the presenting screen, not the presented one: it closes the cover, and Home gets its
  // appearance calls back.
  home->dismiss(false);
  EXPECT_EQ(takeJournal(),
            (QStringList{"Cover willDisappear", "Home willAppear", "Cover didDisappear", "Home didAppear"}));
}

TEST_F(ViewControllerTest, ATapOnTheDimLayerIsReportedAndTheSheetFollowsTheWindowSize) {
  const auto home = screen("Home");
  window.setRootViewController(home);
  window.show();
  home->present(screen("Sheet"), ViewController::Presentation::sheet, false);
  auto* layer = window.findChild<PresentationLayer*>();
  ASSERT_NE(layer, nullptr);
  int taps = 0;
  QObject::connect(layer, &PresentationLayer::dimLayerTapped, [&taps] { ++taps; });
  // A height of 10 is above the sheet's top edge and hits the dim layer; a height of 200 lands on
  // the sheet and must not count.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(20, 200));
  EXPECT_EQ(taps, 1) << "only outside the sheet";

  window.resize(Window::smallestSize);
  EXPECT_EQ(layer->size(), window.size());
  // The sheet has to be laid out again for the new size, not just the layer around it.
  EXPECT_EQ(layer->container()->geometry(), layer->restingGeometry());
}

TEST_F(ViewControllerTest, ASecondPresentationOverAPresentingScreenIsRefused) {
  const auto home = screen("Home");
  window.setRootViewController(home);
  window.show();
  const auto first = screen("First");
  home->present(first, ViewController::Presentation::sheet, false);
  // The refused screen is dropped without an error: the first stays presented and no second layer
  // is added to the window.
  home->present(screen("Second"), ViewController::Presentation::sheet, false);
  EXPECT_EQ(home->presentedViewController(), first);
  EXPECT_EQ(window.findChildren<PresentationLayer*>().size(), 1);
}

TEST_F(ViewControllerTest, ANamedTransitionIsPreparedBeforeItsDestinationAppears) {
  const auto list = screen("List");
  const auto navigation = NavigationController::create(list);
  window.setRootViewController(navigation);
  window.show();
  // The segue stores a factory, so the destination is created when the segue is performed.
  list->registerSegue("ToDetail", Segue::Kind::push, [this] { return screen("Detail"); });
  list->onPrepare = [](const Segue& segue) { segue.destination->setTitle("Detail"); };
  takeJournal();

  EXPECT_TRUE(list->performSegue("ToDetail"));
  const QStringList calls = takeJournal();
  ASSERT_FALSE(calls.isEmpty());
  // Being first also shows that preparation comes before "Detail load", so a prepare handler can
  // still pass in data that the view needs for loading.
  EXPECT_EQ(calls.front(), "List prepare ToDetail");
  EXPECT_TRUE(calls.contains("Detail didAppear"));
  EXPECT_EQ(navigation->topViewController()->title(), "Detail");
  EXPECT_FALSE(list->performSegue("Unknown"));
}

TEST_F(ViewControllerTest, TabsShowOneScreenAtATime) {
  const auto tabs = TabBarController::create();
  window.setRootViewController(tabs);
  window.show();
  const auto list = screen("List");
  list->setTabBarItem({"List", QIcon::fromTheme("view-list-details")});
  const auto map = screen("Map");
  map->setTabBarItem({"Map", QIcon::fromTheme("map-flat")});
  tabs->setViewControllers({list, map});
  EXPECT_EQ(takeJournal(), (QStringList{"List load", "List willAppear", "List didAppear"})) << "a tab loads when shown";
  EXPECT_FALSE(map->isViewLoaded());
  ASSERT_EQ(tabs->tabButtons().size(), 2u);
  EXPECT_EQ(tabs->tabButtons()[1]->text(), "Map");

  // The new tab's screen loads only after the old one has heard willDisappear, unlike a push,
  // where the load comes first.
  QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(takeJournal(),
            (QStringList{"List willDisappear", "Map load", "Map willAppear", "List didDisappear", "Map didAppear"}));
  // Goes back and forth once more: the appearance calls repeat, but the view made on the first
  // visit is kept.
  QTest::mouseClick(tabs->tabButtons()[0], Qt::LeftButton);
  QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
  EXPECT_FALSE(takeJournal().contains("Map load")) << "loaded once";
  EXPECT_TRUE(tabs->tabButtons()[1]->isChecked());
  EXPECT_FALSE(tabs->tabButtons()[0]->isChecked());
  Screenshots::saveAtPhoneSizes(window, "TabBarController", "second");
  // With two tabs the valid indexes are 0 and 1; 5 is ignored, leaving the selection as it was and
  // sending no calls.
  tabs->setSelectedIndex(5);
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_TRUE(takeJournal().isEmpty());
}

// A screen that leaves from its own button's handler (popped, popped with the screens above its root, dismissed)
// lives until the tap is done, nothing else holding it, and goes then: its widgets are still in use below the handler.
TEST_F(ViewControllerTest, AScreenThatLeavesFromItsOwnHandlerLivesUntilTheTapIsDone) {
  using Leave = std::function<void(ViewController& leaving)>;
  const std::vector<std::pair<const char*, Leave>> ways{
      {"popped", [](ViewController& leaving) { leaving.navigationController()->popViewController(true); }},
      {"popped to the root", [](ViewController& leaving) { leaving.navigationController()->popToRootViewController(true); }},
      {"dismissed", [](ViewController& leaving) { leaving.dismiss(true); }},
  };
  for (const auto& [way, leave] : ways) {
    SCOPED_TRACE(way);
    const auto home = screen("Home");
    const auto navigation = NavigationController::create(home);
    window.setRootViewController(navigation);
    window.show();
    // A weak pointer watches the screen without keeping it alive, so expired() tells when the last
    // real owner has let go.
    std::weak_ptr<ViewController> leaving;
    QPushButton* button = nullptr;
    {
      // Lies between the root and the top screen, so popping to the root removes more than one
      // screen.
      const auto covered = screen("Covered");
      const auto top = std::make_shared<ViewController>();
      button = new QPushButton(QStringLiteral("Done"), top->view());
      leaving = top;
      // The dismissed case needs a presented screen, so it takes the place of the two pushes. When
      // this block ends, the local pointers go and only the containers still hold the screen.
      if (QString(way) == "dismissed") {
        home->present(top, ViewController::Presentation::fullScreen, false);
      } else {
        navigation->pushViewController(covered, false);
        navigation->pushViewController(top, false);
      }
    }
    ASSERT_FALSE(leaving.expired());
    bool livedThroughTheTap = false;
    QObject::connect(button, &QPushButton::clicked, [&, leave = leave] {
      // The pointer from lock() is a temporary that dies at the end of this statement, so the
      // check on the next line can't be satisfied by the test's own hold.
      leave(*leaving.lock());
      livedThroughTheTap = !leaving.expired();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(livedThroughTheTap);
    // Lets the queued work run, after which the hold that carried the screen through the tap must
    // be released.
    drainMainQueue();
    EXPECT_TRUE(leaving.expired()) << "nothing holds it once the tap is done";
  }
}

TEST_F(ViewControllerTest, TheWindowOpensPortraitAndGoesNoSmallerThanThePhone) {
  EXPECT_EQ(window.size(), Window::openingSize);
  EXPECT_EQ(window.minimumSize(), Window::smallestSize);
}

// The last hold on a screen may be a slide's completion, as when the application ends while its scan screen
// comes or goes: the window's end still lets every screen go before the widgets it shows.
TEST(ViewControllerTeardownTest, AWindowClosedDuringASlideLetsItsScreensGoBeforeTheirWidgets) {
  // The case depends on a slide that is still running, so it would prove nothing with animations
  // switched off.
  ASSERT_TRUE(Animations::areEnabled());
  for (const bool slidingIn : {true, false}) {
    SCOPED_TRACE(slidingIn ? "sliding in" : "sliding out");
    QStringList viewsGoneFirst;
    auto window = std::make_unique<Window>();
    {
      const auto home = ViewCheckingScreen::create("Home", &viewsGoneFirst);
      window->setRootViewController(NavigationController::create(home));
      window->show();
      // When sliding out, the screen is presented without animation first, so that the dismissal
      // is the only slide under way.
      home->present(ViewCheckingScreen::create("Scan", &viewsGoneFirst), ViewController::Presentation::fullScreen,
                    slidingIn);
      if (!slidingIn) home->dismiss(true);
    }
    // No events are processed since the slide began, so it can't have finished. The local home
    // pointer has gone too, leaving no screen held by the test itself.
    window.reset();
    EXPECT_TRUE(viewsGoneFirst.isEmpty()) << viewsGoneFirst.join(", ").toStdString();
  }
}

}  // namespace view_controller_test
