#include "ui/components/DragSheetViewController.h"

#include "platform/ui/Animations.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/TableView.h"
#include "support/Screenshots.h"
#include "ui/components/DragSheetDelegate.h"
#include "ui/components/DragSheetHandleView.h"
#include "ui/components/FloatingDragSheetViewController.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace drag_sheet_view_controller_test {

namespace {

using Phase = DragSheetViewController::PanPhase;

DragSheetState constant(double points) { return DragSheetState(DragSheetState::Size::constant(points)); }
DragSheetState share(double multiplier) { return DragSheetState(DragSheetState::Size::multiplier(multiplier)); }

class RecordingDelegate : public DragSheetDelegate {
 public:
  QStringList calls;
  void dragSheetDidChangeState(const DragSheetState& state) override {
    calls.append(QStringLiteral("state %1").arg(state.height(640)));
  }
  void dragSheetWillMove(double position) override { calls.append(QStringLiteral("will move %1").arg(position)); }
  void dragSheetDidFinishMove() override { calls.append("finished"); }
};

class Screen : public ViewController {};

DragSheetPresentationOptions startingAt(const DragSheetState& state) {
  DragSheetPresentationOptions options;
  options.initialState = state;
  return options;
}

// A 360 x 640 screen with a sheet of three states attached: 100, 320 (half the screen) and 560 points.
class DragSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->resize(360, 640);
    screen->view()->show();
    sheet->setDelegate(delegate);
    sheet->attach(*screen);
    delegate->calls.clear();
  }
  double height() const { return sheet->currentHeight(); }
  void dragBy(double dy) { sheet->handlePan(Phase::changed, dy, 0); }

  const Animations::Disabled noAnimations;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<DragSheetViewController> sheet =
      DragSheetViewController::create(startingAt(constant(100)), {constant(560), share(0.5), constant(100)});
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  int completions = 0;
  DragSheetViewController::Completion counted = [this] { ++completions; };
};

}  // namespace

TEST_F(DragSheetTest, AttachedTheSheetSitsAtTheBottomOnItsLowestState) {
  EXPECT_DOUBLE_EQ(height(), 100);
  EXPECT_EQ(sheet->sheetGeometry(), QRect(0, 540, 360, 100));
  EXPECT_EQ(sheet->selectedState(), constant(100));
  ASSERT_EQ(sheet->availableStates().size(), 3u);
  EXPECT_EQ(sheet->availableStates().front(), constant(100)) << "kept lowest first";
}

TEST_F(DragSheetTest, AReleaseSettlesOnTheNextStateInItsDirection) {
  struct Case {
    const char* name;
    double dragUp;
    double velocity;
    double settles;
  };
  const std::vector<Case> cases{
      {"no velocity counts as shrinking", 150, 0, 100},
      {"the slightest upward flick goes to the next taller state", 10, -0.1, 320},
      {"a downward release goes to the next lower state", 200, 5, 100},
      {"far above the middle, upward", 400, -1, 560},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    sheet->moveToState(constant(100), false);
    dragBy(-test.dragUp);
    sheet->handlePan(Phase::ended, 0, test.velocity);
    EXPECT_DOUBLE_EQ(height(), test.settles);
  }
}

TEST_F(DragSheetTest, ASheetExactlyAtAStateStaysThereButStillMoves) {
  sheet->moveToState(share(0.5), false);
  for (const double velocity : {-50.0, 50.0}) {
    delegate->calls.clear();
    sheet->handlePan(Phase::ended, 0, velocity);
    EXPECT_DOUBLE_EQ(height(), 320);
    EXPECT_EQ(delegate->calls, (QStringList{"state 320", "will move 320", "finished"}));
    EXPECT_EQ(sheet->selectedState(), share(0.5));
  }
}

TEST_F(DragSheetTest, DragStepsBeyondTheStatesAreDropped) {
  dragBy(-400);
  EXPECT_DOUBLE_EQ(height(), 500);
  dragBy(-100);  // would be 600, above the tallest state
  EXPECT_DOUBLE_EQ(height(), 500);
  dragBy(-60);
  EXPECT_DOUBLE_EQ(height(), 560);
  dragBy(500);
  EXPECT_DOUBLE_EQ(height(), 560) << "and below the lowest";
  EXPECT_TRUE(delegate->calls.isEmpty()) << "dragging selects nothing";
}

TEST_F(DragSheetTest, AStateOutsideTheListIsRefused) {
  sheet->moveToState(constant(200), false, counted);
  EXPECT_EQ(completions, 1);
  EXPECT_DOUBLE_EQ(height(), 100);
  EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(DragSheetTest, NewStatesKeepOrMoveTheSheetAsTheyAllow) {
  sheet->moveToState(share(0.5), false);
  delegate->calls.clear();
  sheet->setAvailableStates({share(0.5), constant(50)}, std::nullopt, false, counted);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(delegate->calls.isEmpty()) << "the selected state is still there";

  sheet->setAvailableStates({share(0.5), constant(50)}, share(0.5), false, counted);
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(delegate->calls.isEmpty()) << "already selected";

  sheet->setAvailableStates({constant(200), constant(400)}, std::nullopt, false, counted);
  EXPECT_DOUBLE_EQ(height(), 200) << "the lowest of a list without the selected state";

  sheet->setAvailableStates({constant(200), constant(400)}, constant(400), false, counted);
  EXPECT_DOUBLE_EQ(height(), 400);

  sheet->setAvailableStates({}, std::nullopt, false, counted);
  EXPECT_DOUBLE_EQ(height(), 0);
  EXPECT_EQ(sheet->selectedState(), DragSheetState::defaultState());
  EXPECT_TRUE(sheet->isHeightInRange(0));
  EXPECT_FALSE(sheet->isHeightInRange(1));
}

TEST_F(DragSheetTest, WithoutAnInitialStateOfItsOwnTheSheetWaitsHiddenAtTheDefaultState) {
  const auto hidden = DragSheetViewController::create({}, {constant(200)});
  hidden->attach(*screen);
  EXPECT_DOUBLE_EQ(hidden->currentHeight(), 0);
  EXPECT_EQ(hidden->selectedState(), DragSheetState::defaultState());
}

TEST_F(DragSheetTest, FittingDoesNothingAtTheInitialHeightEvenOutsideTheStates) {
  sheet->setAvailableStates({constant(200)}, std::nullopt, false);
  sheet->resetToInitialState(false);
  ASSERT_DOUBLE_EQ(height(), 0) << "the initial state is no longer in the list";
  sheet->fitIntoAvailableStates(false, counted);
  EXPECT_DOUBLE_EQ(height(), 0);
  EXPECT_EQ(completions, 0);
}

TEST_F(DragSheetTest, AMouseDragUpwardOnTheSheetLiftsItToTheNextState) {
  // The pointer moves over the screen; the sheet moves under it.
  QWidget* view = sheet->view();
  const auto at = [this, view](QPoint onScreen) { return view->mapFrom(screen->view(), onScreen); };
  const QPoint start(180, 550);
  QTest::mousePress(view, Qt::LeftButton, {}, at(start), 10);
  for (int step = 1; step <= 5; ++step) QTest::mouseMove(view, at(start - QPoint(0, 30 * step)), 10);
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(start - QPoint(0, 150)), 10);
  EXPECT_DOUBLE_EQ(height(), 320);
  Screenshots::saveAtPhoneSizes(*screen->view(), "DragSheetViewController", "half");
}

TEST_F(DragSheetTest, APressInAListInsideTheSheetLeavesTheSheetWhereItIs) {
  auto* list = new TableView;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(list);
  sheet->contentView()->layout()->addWidget(content);
  sheet->moveToState(share(0.5), false);
  QCoreApplication::processEvents();
  const QPoint inList = list->viewport()->mapTo(sheet->view(), QPoint(20, 20));
  QTest::mousePress(sheet->view(), Qt::LeftButton, {}, inList, 10);
  QTest::mouseMove(sheet->view(), inList - QPoint(0, 100), 10);
  QTest::mouseRelease(sheet->view(), Qt::LeftButton, {}, inList - QPoint(0, 100), 10);
  EXPECT_DOUBLE_EQ(height(), 320);
}

TEST_F(DragSheetTest, AWiderScreenKeepsTheSheetAtItsBottomAndHeight) {
  screen->view()->resize(430, 860);
  EXPECT_EQ(sheet->sheetGeometry(), QRect(0, 760, 430, 100));
}

TEST_F(DragSheetTest, ATallerScreenKeepsARestingSheetOnItsStateAndADraggedOneAtItsHeight) {
  sheet->moveToState(share(0.5), false);
  screen->view()->resize(360, 800);
  EXPECT_EQ(sheet->sheetGeometry(), QRect(0, 400, 360, 400)) << "still half the screen";
  dragBy(-50);
  screen->view()->resize(360, 640);
  EXPECT_EQ(sheet->sheetGeometry(), QRect(0, 190, 360, 450)) << "between states, where the user left it";
}

TEST_F(DragSheetTest, AScreenThatGoesTakesTheSheetsViewForGood) {
  screen.reset();
  EXPECT_FALSE(sheet->isViewLoaded()) << "the screen's last events loaded the sheet anew";
}

TEST(DragSheetHandleTest, ThePinShowsWhereTheOptionsPutIt) {
  struct Case {
    DragSheetHandleOptions options;
    bool shown;
    int top;
  };
  const std::vector<Case> cases{{{13, 35, true}, true, 13}, {{40, 35, true}, true, 0}, {{13, 35, false}, false, 0}};
  for (const Case& test : cases) {
    DragSheetHandleView handle;
    handle.resize(360, 35);
    handle.setOptions(test.options);
    handle.show();
    EXPECT_EQ(handle.pin()->isVisible(), test.shown);
    EXPECT_EQ(handle.pin()->y(), test.top);
    EXPECT_EQ(handle.pin()->size(), DragSheetHandleView::pinSize);
    EXPECT_EQ(handle.pin()->geometry().center().x(), handle.rect().center().x());
  }
}

TEST(DragSheetDefaultsTest, ASheetWithoutStatesOfItsOwnTakesTheDefaultsInAscendingOrder) {
  const auto sheet = DragSheetViewController::create();
  EXPECT_EQ(sheet->availableStates(), DragSheetState::defaultStates());
  EXPECT_EQ(sheet->presentationOptions().sheetOptions.cornerRadius, 23);
  EXPECT_EQ(sheet->presentationOptions().handleOptions.fullHeight, 35);
}

TEST(FloatingDragSheetTest, OnlyTheHandleDragsAndAllCornersAreRound) {
  const Animations::Disabled noAnimations;
  auto screen = std::make_shared<Screen>();
  screen->view()->resize(360, 640);
  screen->view()->show();
  const auto sheet = FloatingDragSheetViewController::create(startingAt(constant(100)), {constant(100), constant(400)});
  sheet->attach(*screen);
  sheet->contentView()->layout()->addWidget(new QLabel("Content"));
  QCoreApplication::processEvents();
  const auto drag = [&sheet](QPoint start) {
    QTest::mousePress(sheet->view(), Qt::LeftButton, {}, start, 10);
    QTest::mouseMove(sheet->view(), start - QPoint(0, 60), 10);
    QTest::mouseRelease(sheet->view(), Qt::LeftButton, {}, start - QPoint(0, 60), 10);
  };
  drag(QPoint(180, 70));
  EXPECT_DOUBLE_EQ(sheet->currentHeight(), 100) << "the content does not drag";
  QTest::mousePress(sheet->dragHandle(), Qt::LeftButton, {}, QPoint(180, 10), 10);
  QTest::mouseMove(sheet->dragHandle(), QPoint(180, -50), 10);
  QTest::mouseRelease(sheet->dragHandle(), Qt::LeftButton, {}, QPoint(180, -50), 10);
  EXPECT_DOUBLE_EQ(sheet->currentHeight(), 400);
  Screenshots::saveAtPhoneSizes(*screen->view(), "FloatingDragSheetViewController", "raised");
  const QWidget* holder = sheet->holderView();
  EXPECT_FALSE(holder->mask().contains(QPoint(0, holder->height() - 1))) << "a round bottom corner";

  const auto plain = DragSheetViewController::create(startingAt(constant(100)), {constant(100)});
  plain->attach(*screen);
  QCoreApplication::processEvents();
  const QWidget* plainHolder = plain->holderView();
  EXPECT_TRUE(plainHolder->mask().contains(QPoint(0, plainHolder->height() - 1))) << "a square bottom corner";
  EXPECT_FALSE(plainHolder->mask().contains(QPoint(0, 0)));
}

}  // namespace drag_sheet_view_controller_test
