/*
 * Checks how a sheet lays out its content and how a bottom sheet moves over the screen it is
 * attached to. The first tests put content into a bare panel, let the queued layout run and
 * compare frames with heights worked out from the sheet, the inset or a reference view. The others
 * attach a bottom sheet to a screen and follow the content's appearance calls, the sheet's height
 * per state and the reports to its delegate. Those tests switch animations off, so that heights
 * and calls can be read right after a move.
 */
#include "ui/components/SheetViewController.h"

#include "platform/ui/Animations.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/components/DragSheetDelegate.h"
#include "ui/components/DragSheetProtocol.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace sheet_view_controller_test {

namespace {

class Panel : public SheetViewController {
 public:
  explicit Panel(SheetPresentationOptions options = {}) : SheetViewController(options) {}
};

class Screen : public ViewController {};

// Content with a sign at its top and one at its bottom, so that a picture shows where it ends.
class Content : public ViewController {
 protected:
  QWidget* loadView() override {
    auto* view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(200, 225, 250));
    view->setPalette(palette);
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QLabel("Top of the content"));
    layout->addStretch();
    layout->addWidget(new QLabel("Bottom of the content"));
    return view;
  }
};

// Notes when it comes on screen and goes.
class Watched : public ViewController {
 public:
  // The journal is borrowed and has to outlive the controller. Several controllers can write to
  // the same one, which shows the order of calls between them.
  Watched(QString name, QStringList* journal) : _name(std::move(name)), _journal(journal) {}

 protected:
  void viewWillAppear(bool) override { _journal->append(_name + " willAppear"); }
  void viewDidAppear(bool) override { _journal->append(_name + " didAppear"); }
  void viewWillDisappear(bool) override { _journal->append(_name + " willDisappear"); }
  void viewDidDisappear(bool) override { _journal->append(_name + " didDisappear"); }

 private:
  QString _name;
  QStringList* _journal;
};

// A state gives its height from the space available: of 800 points, share(0.5) takes 400 and
// combined(1, -60) takes 740.
DragSheetState constant(double points) { return DragSheetState(DragSheetState::Size::constant(points)); }
DragSheetState share(double multiplier) { return DragSheetState(DragSheetState::Size::multiplier(multiplier)); }
DragSheetState combined(double multiplier, double points) {
  return DragSheetState(DragSheetState::Size::combined(multiplier, points));
}

// The frame is relative to the view's parent, so its top shows the inset.
QRect contentFrame(SheetViewController& sheet) { return sheet.presentedContent()->view()->geometry(); }

// Showing the view and then running the queue lets pending layout finish; frames read earlier
// could be out of date.
void layOut(QWidget* view) {
  view->show();
  drainMainQueue();
}

}  // namespace

TEST(SheetViewControllerTest, TheContentTakesTheHeightItsSizeAsksFor) {
  QWidget reference;
  reference.resize(360, 800);
  struct Case {
    const char* name;
    SheetContentSize size;
    int inset;
    QRect frame;
  };
  // The sheet is 400 high. Fitting content gets what the inset leaves, 400 - 12 = 388, while full
  // content takes 800 * 1 - 95 = 705 from the reference and so reaches below the sheet.
  const std::vector<Case> cases{
      {"constant", SheetContentSize::constant(300), 0, QRect(0, 0, 360, 300)},
      {"constant below an inset", SheetContentSize::constant(300), 12, QRect(0, 12, 360, 300)},
      {"fitting ends at the bottom", SheetContentSize::fitting(), 12, QRect(0, 12, 360, 388)},
      {"full follows the reference, not the sheet", SheetContentSize::full(&reference, 1, -95), 0,
       QRect(0, 0, 360, 705)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The first option is the corner radius and the second the inset above the content.
    Panel panel({23, double(test.inset)});
    panel.view()->resize(360, 400);
    panel.setContent(std::make_shared<Content>(), test.size);
    layOut(panel.view());
    EXPECT_EQ(contentFrame(panel), test.frame);
    EXPECT_EQ(panel.contentView()->geometry(), QRect(0, 0, 360, 400)) << "the panel's area is the whole sheet";
  }
}

TEST(SheetViewControllerTest, NewOptionsMoveTheContentThatIsThere) {
  Panel panel;
  panel.view()->resize(360, 400);
  panel.setContent(std::make_shared<Content>(), SheetContentSize::constant(300));
  layOut(panel.view());
  ASSERT_EQ(contentFrame(panel).top(), 0) << "no inset by default";
  EXPECT_EQ(panel.holderView()->cornerRadius(), 23);
  // Options can change after the content is in place: the frame moves down by 12 and keeps its
  // height of 300.
  panel.applyOptions({10, 12});
  drainMainQueue();
  EXPECT_EQ(contentFrame(panel), QRect(0, 12, 360, 300));
  EXPECT_EQ(panel.holderView()->cornerRadius(), 10);
}

TEST(SheetViewControllerTest, AFullHeightFollowsItsReferenceAndFitsOnceTheReferenceIsGone) {
  Panel panel;
  panel.view()->resize(360, 400);
  // Held by a unique pointer so that the test can destroy the reference while the panel still has
  // content sized by it.
  auto reference = std::make_unique<QWidget>();
  reference->resize(360, 800);
  // Qt holds back the resize event of a hidden widget until it is shown, so the reference has to
  // be visible for the panel to learn of its new size.
  reference->show();
  panel.setContent(std::make_shared<Content>(), SheetContentSize::full(reference.get(), 0.5, 10));
  layOut(panel.view());
  // Half of 800 plus 10.
  EXPECT_EQ(contentFrame(panel).height(), 410);
  reference->resize(360, 600);
  drainMainQueue();
  // Half of 600 plus 10: the change of the reference alone moved the content.
  EXPECT_EQ(contentFrame(panel).height(), 310) << "the sheet kept its size";
  reference.reset();
  // The new sheet height differs from both earlier content heights, so 350 can only come from
  // fitting the sheet.
  panel.view()->resize(360, 350);
  drainMainQueue();
  EXPECT_EQ(contentFrame(panel).height(), 350);
}

TEST(SheetViewControllerTest, NewContentTakesThePlaceOfTheOld) {
  Panel panel;
  panel.view()->resize(360, 400);
  const auto first = std::make_shared<Content>();
  panel.setContent(first, SheetContentSize::constant(100));
  const auto second = std::make_shared<Content>();
  // Given without a size, the new content fills the sheet. The constant height of 100 belonged to
  // the first content and must not be carried over.
  panel.setContent(second);
  layOut(panel.view());
  EXPECT_EQ(panel.presentedContent(), second);
  // The replaced view is taken out of the sheet but not destroyed, as the test still holds its
  // controller.
  EXPECT_EQ(first->view()->parentWidget(), nullptr);
  EXPECT_EQ(second->view()->geometry(), QRect(0, 0, 360, 400));
}

TEST(BottomSheetViewControllerTest, TheContentComesAndGoesWithTheScreenTheSheetLiesOver) {
  const Animations::Disabled noAnimations;
  QStringList journal;
  const auto screen = std::make_shared<Screen>();
  const auto sheet = BottomSheetViewController::create({}, {constant(100)});
  sheet->attach(*screen);
  // Set before the window shows, the content must wait: its appearance calls come with the
  // screen's, and each comes once.
  sheet->setContent(std::make_shared<Watched>("Near objects", &journal));
  Window window;
  window.setRootViewController(screen);
  window.show();
  EXPECT_EQ(journal, (QStringList{"Near objects willAppear", "Near objects didAppear"}));
  journal.clear();
  sheet->setContent(std::make_shared<Watched>("Search", &journal));
  // The old content goes completely before the new one starts to appear.
  EXPECT_EQ(journal, (QStringList{"Near objects willDisappear", "Near objects didDisappear", "Search willAppear",
                                  "Search didAppear"}));
  journal.clear();
  window.hide();
  EXPECT_EQ(journal, (QStringList{"Search willDisappear", "Search didDisappear"}));
}

TEST(BottomSheetViewControllerTest, AttachedItTakesTheHeightOfItsInitialState) {
  const Animations::Disabled noAnimations;
  struct Case {
    const char* name;
    DragSheetState initial;
    int height;
  };
  // On a screen 800 high these are 800 * 0.5 = 400 and 800 - 60 = 740.
  const std::vector<Case> cases{{"half the screen", share(0.5), 400}, {"all but 60 points", combined(1, -60), 740}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto screen = std::make_shared<Screen>();
    screen->view()->resize(360, 800);
    DragSheetPresentationOptions options;
    options.initialState = test.initial;
    const auto sheet = BottomSheetViewController::create(options, {test.initial, constant(100)});
    sheet->attach(*screen);
    // The sheet stands on the lower edge of the screen, so its top is at 400 in the first case and
    // at 60 in the second.
    EXPECT_EQ(sheet->sheetGeometry(), QRect(0, 800 - test.height, 360, test.height));
  }
}

// The preview screen's sheet: held by its protocol, hidden at first, with content as tall as its tallest
// state below the handle, so that moving the sheet uncovers the content instead of squeezing it.
TEST(BottomSheetViewControllerTest, AScreenDrivesItsSheetThroughTheProtocol) {
  const Animations::Disabled noAnimations;
  struct Delegate : DragSheetDelegate {
    std::vector<double> heights;
    // Notes the state as its height on this test's screen of 640, which makes the reports easy to
    // compare.
    void dragSheetDidChangeState(const DragSheetState& state) override { heights.push_back(state.height(640)); }
  };
  const auto delegate = std::make_shared<Delegate>();
  const auto screen = std::make_shared<Screen>();
  screen->view()->resize(360, 640);
  layOut(screen->view());
  const DragSheetState hidden = DragSheetState::hidden();
  const DragSheetState collapsed = constant(90);
  const DragSheetState expanded = combined(1, -40);
  const std::vector<DragSheetState> states{hidden, collapsed, DragSheetState::half(), expanded};
  const auto bottomSheet = BottomSheetViewController::create({}, states);
  bottomSheet->attach(*screen);
  // The expanded state is 640 - 40 = 600 high. Taking 35 for the handle from it leaves 565 for the
  // content.
  const auto largest = DragSheetState::largestSize({expanded}, 35, 640);
  bottomSheet->setContent(std::make_shared<Content>(),
                          SheetContentSize::full(screen->view(), largest.multiplier, largest.constant));

  const std::shared_ptr<DragSheetProtocol> sheet = bottomSheet;
  sheet->setDelegate(delegate);
  EXPECT_EQ(sheet->delegate(), delegate);
  EXPECT_DOUBLE_EQ(sheet->currentHeight(), 0) << "hidden at first";

  int completions = 0;
  // Half of 640 is 320. This call and the next pass a completion that counts.
  sheet->setAvailableStates(states, DragSheetState::half(), true, [&completions] { ++completions; });
  EXPECT_DOUBLE_EQ(sheet->currentHeight(), 320);
  EXPECT_EQ(sheet->selectedState(), DragSheetState::half());
  // A state outside the available ones leaves the sheet where it is, yet the completion still
  // runs, so that a caller waiting for it is not left hanging.
  sheet->moveToState(DragSheetState::large(), true, [&completions] { ++completions; });
  EXPECT_DOUBLE_EQ(sheet->currentHeight(), 320) << "not among the states";
  sheet->moveToState(collapsed, true);
  EXPECT_EQ(completions, 2);
  // The refused move is not reported. Only the changes to half and to collapsed reach the
  // delegate.
  EXPECT_EQ(delegate->heights, (std::vector<double>{320, 90}));

  sheet->moveToState(DragSheetState::half(), false);
  drainMainQueue();
  // The sheet is only 320 high here while its content stays at 565, so part of the content lies
  // below the screen's edge.
  EXPECT_EQ(bottomSheet->presentedContent()->view()->height(), 640 - 40 - 35) << "the tallest state below the handle";
  Screenshots::saveAtPhoneSizes(*screen->view(), "BottomSheetViewController", "half-full-content");
  sheet->moveToState(expanded, false);
  Screenshots::saveAtPhoneSizes(*screen->view(), "BottomSheetViewController", "expanded");
}

}  // namespace sheet_view_controller_test
