/*
 * Tests alerts from the single cell up to a whole alert shown over a window. The plain tests build
 * cells, rows and alert views on their own and read their labels, separator lines and geometry.
 * The fixture tests present complete alerts through the shared presentation manager with
 * animations off, so that showing and dismissing are over when the calls return and the order of
 * the callbacks can be read from one log. The animated tests wait for the steps to end, or destroy
 * the window in the middle of them. An alert the manager accepts is held here by a plain pointer;
 * one it refuses stays with the test, which deletes it.
 */
#include "platform/app/SharedInstance.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/AlertActionRowView.h"
#include "platform/ui/AlertRowView.h"
#include "platform/ui/Animations.h"
#include "platform/ui/BorderlessAlertRowView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/DimmedBackgroundView.h"
#include "platform/ui/FlagLanguageCode.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/LanguageSelectionAlertRowView.h"
#include "platform/ui/LabelButton.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/TypeScale.h"
#include "platform/ui/Window.h"

#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace custom_alert_view_test {

namespace {

// Makes parentless cells titled "Option 1" onwards, for the caller to hand to a row. Each handler
// keeps the taps pointer itself, so a list passed in must outlive the cells; without one a tap
// records nothing.
std::vector<ActionableView*> cells(int count, std::vector<QString>* taps = nullptr) {
  std::vector<ActionableView*> made;
  for (int index = 0; index < count; ++index) {
    const QString title = QStringLiteral("Option %1").arg(index + 1);
    made.push_back(new ActionableView(title, TextStyle::regular(14), false, [taps, title] {
      if (taps) taps->push_back(title);
    }));
  }
  return made;
}

// Lays a row out at a phone's width so that its geometry can be read.
void layOut(QWidget& widget, int width = 300) {
  // Wrapped text needs a height that depends on the width, so heightForWidth is asked first; the
  // size hint serves widgets that have no such dependence. The events processed afterwards let
  // pending layout work finish before a test reads any geometry.
  widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
  widget.show();
  QCoreApplication::processEvents();
}

}  // namespace

TEST(CustomAlertViewTest, WithoutTitleAndSubtitleTheHeaderRowIsFirstAndOnlyItsInsetsHigh) {
  CustomAlertView alert(AlertStyle::alert, std::nullopt, std::nullopt);
  EXPECT_EQ(alert.contentStackView()->itemAt(0)->widget(), alert.headerRow());
  EXPECT_TRUE(alert.titleLabel()->isHidden());
  EXPECT_TRUE(alert.subtitleLabel()->isHidden());
  // With both labels hidden only the inset above and the one below remain, hence twice the inset.
  EXPECT_EQ(alert.headerRow()->heightForWidth(300), 2 * CustomAlertView::headerInset);
}

TEST(CustomAlertViewTest, OnlyASubtitleStandsAloneInTheHeader) {
  CustomAlertView alert(AlertStyle::alert, std::nullopt, QString("Choose a language"));
  layOut(alert);
  EXPECT_TRUE(alert.titleLabel()->isHidden());
  EXPECT_TRUE(alert.subtitleLabel()->isVisible());
  // The hidden title must leave neither height nor spacing behind, or the subtitle would start
  // lower than the inset.
  EXPECT_EQ(alert.subtitleLabel()->y(), CustomAlertView::headerInset);
}

TEST(CustomAlertViewTest, TheDefaultHeaderIsABoldTitleOver14PointsOfSubtitleCentredAndWrapped) {
  CustomAlertView alert(AlertStyle::alert, QString("Title"), QString("Subtitle"));
  EXPECT_TRUE(alert.titleLabel()->font().bold());
  EXPECT_EQ(alert.titleLabel()->font().pixelSize(), TypeScale::pixelSize(16));
  EXPECT_FALSE(alert.subtitleLabel()->font().bold());
  EXPECT_EQ(alert.subtitleLabel()->font().pixelSize(), TypeScale::pixelSize(14));
  for (const QLabel* label : {alert.titleLabel(), alert.subtitleLabel()}) {
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(label->wordWrap());
  }
  // The pair replaces the default styles, the title's first. Its size arrives as exactly 20
  // pixels, while the defaults above are compared through TypeScale::pixelSize.
  CustomAlertView styled(AlertStyle::sheet, QString("Title"), std::nullopt,
                         std::pair{TextStyle::warning(20), TextStyle::regular(10)});
  EXPECT_EQ(styled.titleLabel()->font().pixelSize(), 20);
  EXPECT_EQ(styled.titleLabel()->palette().color(QPalette::WindowText), GlobalColor::redColor());
}

TEST(CustomAlertViewTest, TextsFromOutsideStayPlainText) {
  // A QLabel left at its default format detects markup by itself and would render this as a link
  // and an image. With the plain format set, the tags must come back as ordinary characters, in
  // the alert's header as well as in a cell.
  const QString markup = R"(<a href="https://example.org">link</a><img src="file:///etc/passwd">)";
  CustomAlertView alert(AlertStyle::alert, markup, markup);
  ActionableView cell(markup, TextStyle::bold(14), false, {});
  for (const QLabel* label : {alert.titleLabel(), alert.subtitleLabel(), cell.titleButton()->titleLabel()}) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), markup);
    EXPECT_FALSE(label->openExternalLinks());
  }
}

TEST(CustomAlertViewTest, RowsDrawLinesBetweenPlainCellsAndGapsBetweenPills) {
  struct Case {
    const char* name;
    std::function<AlertBaseRowView*()> make;
    size_t lines;
    bool topLine;
    int gap;
  };
  // Plain cells have one line fewer than there are cells: none for one, two for three. The line on
  // top is counted apart. Pills trade their lines for a gap. The last case passes a spacing of 10
  // with both flags false and still expects a line and no gap, so spacing counts for nothing
  // without pills.
  const std::vector<Case> cases{
      {"one plain cell", [] { return new AlertRowView(cells(1)); }, 0, true, 0},
      {"three plain cells", [] { return new AlertRowView(cells(3)); }, 2, true, 0},
      {"borderless", [] { return new BorderlessAlertRowView(cells(2)); }, 1, false, 0},
      {"three pills", [] { return new AlertActionRowView(cells(3)); }, 0, false, AlertActionRowView::spacing},
      {"spacing without pills", [] { return new AlertBaseRowView(cells(2), false, false, 10); }, 1, false, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::unique_ptr<AlertBaseRowView> row(test.make());
    layOut(*row);
    EXPECT_EQ(row->cellSeparators().size(), test.lines);
    EXPECT_EQ(row->topSeparator() != nullptr, test.topLine);
    for (size_t index = 0; index < row->cellSeparators().size(); ++index) {
      const QWidget* line = row->cellSeparators()[index];
      EXPECT_EQ(line->parentWidget(), row->views()[index]) << "the line belongs to the cell on its leading side";
      // QRect::right() is the last column inside the rectangle, so a line flush with the edge of a
      // cell 100 wide ends at 99.
      EXPECT_EQ(line->geometry().right(), line->parentWidget()->width() - 1);
      EXPECT_EQ(line->width(), AlertBaseRowView::lineWidth);
      EXPECT_EQ(line->height(), line->parentWidget()->height());
    }
    for (size_t index = 1; index < row->views().size(); ++index) {
      // The extra 1 makes up for right() being inclusive: a cell from 0 to 99 followed by one at
      // 110 gives 110 - 99 - 1 = 10.
      EXPECT_EQ(row->views()[index]->x() - row->views()[index - 1]->geometry().right() - 1, test.gap);
    }
  }
}

TEST(CustomAlertViewTest, PillsFollowTheirHeightAtEveryLayout) {
  AlertActionRowView row(cells(2));
  layOut(row);
  // The row was built from cells(), so its views are ActionableViews and the downcast holds.
  auto* cell = static_cast<ActionableView*>(row.views().front());
  EXPECT_DOUBLE_EQ(cell->cornerRadius(), cell->height() / 2.0);
  // A radius computed once at construction would pass the check above; growing the row by 30 shows
  // that it is computed again from the new height.
  row.resize(row.width(), row.height() + 30);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(cell->cornerRadius(), cell->height() / 2.0);
}

namespace {

// Gives each test a visible window, the shared manager and a log that the alert's handlers write
// to. The window has to be shown first, because the manager refuses to present without a visible
// one.
class CustomAlertPresentationTest : public ::testing::Test {
 protected:
  void SetUp() override { window.show(); }

  // Builds an alert with two content rows, one action row and a disappearance handler, all writing
  // to the log. The dismisses argument governs "Show the terms" and "OK" only. "Not now" is always
  // set to dismiss, but its decent style makes it inactive, so "decent" in the log would mean that
  // a dead cell answered.
  CustomAlertView* makeAlert(AlertStyle style, bool dismisses = true) {
    auto* alert = new CustomAlertView(style, QString("Terms of use"), QString("Please read the terms."));
    alert->addContentRow(new AlertRowView(std::vector<ActionableView*>{new ActionableView(
        "Show the terms", TextStyle::highlighted(14), dismisses, [this] { log.push_back("show"); })}));
    alert->addContentRow(new AlertRowView(std::vector<ActionableView*>{
        new ActionableView("Not now", TextStyle::decent(14), true, [this] { log.push_back("decent"); })}));
    alert->addActionRow(new AlertActionRowView(
        std::vector<ActionableView*>{new ActionableView("OK", TextStyle::bold(14), dismisses, [this] {
          // The text records whether the alert was still current when the handler ran, which lets
          // a test tell a handler called before the dismissal from one called after it.
          log.push_back(manager->currentAlert() ? "ok while shown" : "ok after");
        })}));
    alert->setDisappearanceHandler([this] { log.push_back("disappeared"); });
    return alert;
  }
  // Finds a cell by the text of its action button at any depth of the alert. The result is null
  // for an unknown title, and the tests use it unchecked, so the title must match one from
  // makeAlert exactly.
  ActionableView* cell(CustomAlertView* alert, const QString& title) {
    for (auto* found : alert->findChildren<ActionableView*>()) {
      if (found->actionButton()->text() == title) return found;
    }
    return nullptr;
  }

  // Declared first and so destroyed last: animations stay off until the window and the manager
  // pointer below are gone.
  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<CustomAlertPresentationManager> manager = CustomAlertPresentationManager::shared();
  std::vector<QString> log;
};

}  // namespace

TEST_F(CustomAlertPresentationTest, ACardStandsInTheMiddle40PointsFromEachSide) {
  auto* alert = makeAlert(AlertStyle::alert);
  ASSERT_TRUE(manager->present(alert));
  EXPECT_EQ(manager->currentAlert(), alert);
  ASSERT_NE(manager->dimmedBlackView(), nullptr);
  EXPECT_EQ(manager->dimmedBlackView()->geometry(), window.rect());
  EXPECT_DOUBLE_EQ(manager->dimmedBlackView()->level(), 1.0);
  EXPECT_EQ(alert->width(), window.width() - 2 * CustomAlertPresentationManager::cardSideMargin);
  EXPECT_EQ(alert->x(), CustomAlertPresentationManager::cardSideMargin);
  // QRect::center() rounds to whole pixels, so the two centres may differ by one when one height
  // is odd and the other even.
  EXPECT_LE(std::abs(alert->geometry().center().y() - window.rect().center().y()), 1);
  EXPECT_EQ(alert->graphicsEffect(), nullptr) << "the fade is over";
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    // The manager takes no second alert while one is up, so the previous one goes before the next
    // is made. The first pass removes the alert checked above, whose pointer must not be used from
    // here on.
    manager->dismiss();
    manager->present(makeAlert(AlertStyle::alert));
    Screenshots::save(window, "CustomAlertView", "card");
  }
}

TEST_F(CustomAlertPresentationTest, ASheetRestsAboveTheBottomEdge8PointsFromEachSide) {
  auto* alert = makeAlert(AlertStyle::sheet);
  ASSERT_TRUE(manager->present(alert));
  // A copy, since the loop below replaces the alert. Its bottom() is the last row inside it: in a
  // window 640 high the last row is 639, and the sheet must end the bottom margin above that.
  const QRect shown = alert->geometry();
  EXPECT_EQ(shown.left(), CustomAlertPresentationManager::sheetSideMargin);
  EXPECT_EQ(shown.width(), window.width() - 2 * CustomAlertPresentationManager::sheetSideMargin);
  // The whole sheet, its last pill included, stays inside a window without safe-area insets.
  EXPECT_EQ(shown.bottom(), window.height() - 1 - CustomAlertPresentationManager::sheetBottomMargin);
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    manager->dismiss();
    manager->present(makeAlert(AlertStyle::sheet));
    Screenshots::save(window, "CustomAlertView", "sheet");
  }
}

TEST_F(CustomAlertPresentationTest, TheShadeAndTheAlertFollowTheWindowsSize) {
  for (const AlertStyle style : {AlertStyle::alert, AlertStyle::sheet}) {
    window.resize(360, 640);
    auto* alert = makeAlert(style);
    ASSERT_TRUE(manager->present(alert));
    // Resized while the alert is up and without presenting it again: the shade, the alert and the
    // backing plate on the shade must all move along, or the plate would show beside the alert.
    window.resize(430, 860);
    EXPECT_EQ(manager->dimmedBlackView()->geometry(), window.rect());
    EXPECT_EQ(alert->geometry(), manager->shownGeometry());
    EXPECT_EQ(manager->dimmedBlackView()->backing(), alert->geometry());
    manager->dismiss();
    // After a dismissal the shade may be gone or may still await its deletion; either will do as
    // long as no backing is left on it.
    EXPECT_FALSE(manager->dimmedBlackView() && !manager->dimmedBlackView()->backing().isEmpty()) << "no plate stays";
  }
}

// Whatever the window shows where the gap between an alert's message card and its buttons lies (the home's
// text, a picture), the gap shows the shade over a blank page.
TEST_F(CustomAlertPresentationTest, TheGapBetweenTheCardsHidesTheScreenBehind) {
  for (const AlertStyle style : {AlertStyle::alert, AlertStyle::sheet}) {
    SCOPED_TRACE(static_cast<int>(style));
    window.resize(360, 640);
    // A strong red makes any of the window that shows through easy to measure.
    window.setStyleSheet("background: rgb(200, 0, 0);");
    window.setAutoFillBackground(true);
    auto* alert = makeAlert(style);
    ASSERT_TRUE(manager->present(alert));
    // The first row below the message card, as bottom() still belongs to the card. If the card
    // ends at 199 and the buttons start at 208, the gap begins at 200 and the point sampled lies
    // at 204, halfway across the alert.
    const int gapTop = alert->contentView()->geometry().bottom() + 1;
    ASSERT_GT(alert->actionView()->y(), gapTop) << "the cards stand apart";
    const QPoint gap = alert->mapTo(&window, QPoint(alert->width() / 2, (gapTop + alert->actionView()->y()) / 2));
    const QImage picture = window.grab().toImage();
    const QColor aside = picture.pixelColor(2, 2);
    // This check gives the next one its meaning: were the shade opaque, no red could show anywhere
    // and the gap would pass whatever lay behind it. The pixel at (2, 2) lies outside the alert.
    ASSERT_GT(aside.red(), aside.green() + 40) << "the shade lets the window through beside the alert";
    const QColor shown = picture.pixelColor(gap);
    // Grey has equal parts of red and green, so a difference below 10 means that only the shade
    // over a colourless backing is seen.
    EXPECT_LT(std::abs(shown.red() - shown.green()), 10) << "no red of the window: " << shown.name().toStdString();
    manager->dismiss();
  }
}

TEST_F(CustomAlertPresentationTest, WithoutAWindowNothingIsShownAndTheCallerHearsOfIt) {
  window.hide();
  // A refused alert gets no parent and stays with its caller, so the test has to own it. The
  // returned false is the only notice, as the completion is not called.
  std::unique_ptr<CustomAlertView> alert(makeAlert(AlertStyle::alert));
  bool completed = false;
  EXPECT_FALSE(manager->present(alert.get(), [&completed] { completed = true; }));
  EXPECT_EQ(manager->currentAlert(), nullptr);
  EXPECT_FALSE(completed);
  EXPECT_EQ(alert->parent(), nullptr);
}

TEST_F(CustomAlertPresentationTest, ASecondAlertWaitsUntilTheFirstHasGone) {
  ASSERT_TRUE(manager->present(makeAlert(AlertStyle::alert)));
  std::unique_ptr<CustomAlertView> second(makeAlert(AlertStyle::sheet));
  // The refusal is immediate and leaves the second alert with its caller; the window still holds
  // just the first.
  EXPECT_FALSE(manager->present(second.get()));
  EXPECT_EQ(window.findChildren<CustomAlertView*>().size(), 1);
}

TEST_F(CustomAlertPresentationTest, ATapRunsTheHandlerThenDismissesAndTellsTheQueueLast) {
  auto* alert = makeAlert(AlertStyle::alert);
  ASSERT_TRUE(manager->present(alert));
  QTest::mouseClick(cell(alert, "OK")->actionButton(), Qt::LeftButton);
  EXPECT_EQ(log, (std::vector<QString>{"ok while shown", "disappeared"}));
  EXPECT_EQ(manager->currentAlert(), nullptr);
  // The shade may linger until its deferred deletion, so it counts as gone once it is either
  // missing or hidden.
  EXPECT_FALSE(manager->dimmedBlackView() && manager->dimmedBlackView()->isVisible());
}

// The shade is a widget of its own: left behind after its alert, it would outlive the window it covered.
TEST_F(CustomAlertPresentationTest, TheShadeGoesWithItsAlert) {
  // Goes through all widgets of the application, not just the window's children, so that a shade
  // without a parent is counted too.
  const auto shades = [] {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) count += qobject_cast<DimmedBackgroundView*>(widget) != nullptr;
    return count;
  };
  for (const AlertStyle style : {AlertStyle::alert, AlertStyle::sheet}) {
    ASSERT_TRUE(manager->present(makeAlert(style)));
    EXPECT_EQ(shades(), 1);
    manager->dismiss();
    // deleteLater only takes effect once control returns to the event loop. Sending the deferred
    // deletions here carries them out at once, so that the count is final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shades(), 0) << (style == AlertStyle::alert ? "card" : "sheet");
  }
}

TEST_F(CustomAlertPresentationTest, AnInactiveCellIgnoresTapsAndACellThatDoesNotDismissLeavesTheAlert) {
  auto* alert = makeAlert(AlertStyle::sheet, false);
  ASSERT_TRUE(manager->present(alert));
  QTest::mouseClick(cell(alert, "Not now")->actionButton(), Qt::LeftButton);
  // Calling handleTap directly goes round the button, so the cell itself has to refuse the tap and
  // not merely have a disabled button.
  cell(alert, "Not now")->handleTap();
  EXPECT_TRUE(log.empty());
  QTest::mouseClick(cell(alert, "Show the terms")->actionButton(), Qt::LeftButton);
  EXPECT_EQ(log, std::vector<QString>{"show"});
  EXPECT_EQ(manager->currentAlert(), alert);
}

// The alert takes the keys from the screen beneath: Tab goes round the answers that can be taken, Enter gives the
// focused one, Escape the cancel where there is one, and the focus comes back beneath once the alert has gone.
TEST_F(CustomAlertPresentationTest, TheKeysGoRoundTheAnswersEnterGivesTheFocusedOneAndEscapeTheCancel) {
  auto* beneath = new QPushButton("Beneath", &window);
  beneath->show();
  // QApplication::focusWidget() only knows the focus of the active window, so the window is
  // activated before any focus is set or read.
  QApplication::setActiveWindow(&window);
  beneath->setFocus();
  const auto focused = [] {
    const auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return button ? button->text() : QString();
  };
  // The receiver is looked up at every press, so each key goes to whatever the previous one left
  // focused.
  const auto key = [](Qt::Key pressed) { QTest::keyClick(QApplication::focusWidget(), pressed); };
  auto* alert = makeAlert(AlertStyle::alert);
  ASSERT_TRUE(manager->present(alert));
  // With no preferred action set, the focus starts on the first answer that can be taken.
  EXPECT_EQ(focused(), "Show the terms");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "OK") << "the choice that cannot be taken is passed over";
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "Show the terms") << "round the answers, never beneath the shade";
  key(Qt::Key_Escape);
  EXPECT_EQ(manager->currentAlert(), alert) << "without a cancel Escape leaves the alert";
  // "Show the terms" dismisses in this alert, so the press logs its handler first and the
  // disappearance second, and the focus returns to the button it was taken from.
  key(Qt::Key_Space);
  EXPECT_EQ(log, (std::vector<QString>{"show", "disappeared"})) << "Space presses the focused answer";
  EXPECT_EQ(focused(), "Beneath");

  log.clear();
  auto* sheet = makeAlert(AlertStyle::sheet);
  // Both actions are set before presenting, since the focus is placed when the alert is shown.
  // With "OK" preferred it skips "Show the terms", and as "OK" is also the cancel, Escape runs its
  // handler just as a tap would.
  sheet->setPreferredAction(cell(sheet, "OK"));
  sheet->setCancelAction(cell(sheet, "OK"));
  ASSERT_TRUE(manager->present(sheet));
  EXPECT_EQ(focused(), "OK");
  key(Qt::Key_Escape);
  EXPECT_EQ(log, (std::vector<QString>{"ok while shown", "disappeared"}));
}

TEST_F(CustomAlertPresentationTest, DismissingWithoutAnAlertDoesNothing) {
  bool completed = false;
  manager->dismiss([&completed] { completed = true; });
  // The completion is not called when there was nothing to dismiss, so code that must run in
  // either case cannot rely on it.
  EXPECT_FALSE(completed);
  EXPECT_TRUE(log.empty());
}

TEST_F(CustomAlertPresentationTest, TheCompletionOfADismissalRunsBeforeTheQueueHearsOfIt) {
  ASSERT_TRUE(manager->present(makeAlert(AlertStyle::sheet)));
  manager->dismiss([this] { log.push_back("completion"); });
  // Whoever waits for the disappearance to show the next alert is thus told after the dismissing
  // caller has finished its own work.
  EXPECT_EQ(log, (std::vector<QString>{"completion", "disappeared"}));
}

TEST(CustomAlertAnimationTest, ShownAndDismissedWithAnimationsTheAlertStillEndsOnce) {
  // No fixture here, so animations must be on; this fails early if an earlier test had left them
  // off.
  ASSERT_TRUE(Animations::areEnabled());
  Window window;
  window.show();
  auto* alert = new CustomAlertView(AlertStyle::sheet, QString("Title"), std::nullopt);
  int disappeared = 0;
  alert->setDisappearanceHandler([&disappeared] { ++disappeared; });
  bool shown = false;
  const auto manager = CustomAlertPresentationManager::shared();
  ASSERT_TRUE(manager->present(alert, [&shown] { shown = true; }));
  EXPECT_FALSE(shown) << "the dim layer fades in first";
  ASSERT_TRUE(waitUntil([&shown] { return shown; }));
  manager->dismiss();
  // The second call falls into the dismissal already under way and must not start another: the
  // handler is counted and may run only once.
  manager->dismiss();
  ASSERT_TRUE(waitUntil([&manager] { return manager->currentAlert() == nullptr; }));
  EXPECT_EQ(disappeared, 1);
}

// The window may go while an alert comes or goes, as when the application ends right after a tap on one: the
// alert's steps end with the window, a dismissal's once, and none of them touches a widget that has gone.
TEST(CustomAlertAnimationTest, AWindowClosedWhileAnAlertComesOrGoesEndsItsStepsFirst) {
  ASSERT_TRUE(Animations::areEnabled());
  for (const AlertStyle style : {AlertStyle::alert, AlertStyle::sheet}) {
    for (const bool going : {false, true}) {
      SCOPED_TRACE(std::string(style == AlertStyle::sheet ? "sheet" : "card") + (going ? " going" : " coming"));
      auto window = std::make_unique<Window>();
      window->show();
      auto* alert = new CustomAlertView(style, QString("Title"), std::nullopt);
      int disappeared = 0;
      alert->setDisappearanceHandler([&disappeared] { ++disappeared; });
      const auto manager = CustomAlertPresentationManager::shared();
      if (going) {
        {
          // Presenting without animations puts the alert fully up at once. The scope ends before
          // the dismissal, so that one is animated and still running when the window is destroyed.
          const Animations::Disabled noAnimations;
          ASSERT_TRUE(manager->present(alert));
        }
        manager->dismiss();
      } else {
        ASSERT_TRUE(manager->present(alert));
      }
      window.reset();
      // A dismissal cut short still reports its end, once. An alert that was still coming was
      // never dismissed, so its handler stays silent, yet the manager must forget it as well.
      EXPECT_EQ(disappeared, going ? 1 : 0);
      EXPECT_EQ(manager->currentAlert(), nullptr);
      // Clears the shared instances between the four rounds, so that none inherits state from the
      // one before. The local pointer keeps this round's manager alive until the round ends.
      SharedInstances::resetAll();
    }
  }
}

TEST(CustomAlertViewTest, ACellTakesTheColoursOfItsStyle) {
  ActionableView highlighted("Show", TextStyle::highlighted(14), false, {});
  highlighted.resize(200, 40);
  highlighted.show();
  const QLabel* label = highlighted.titleButton()->titleLabel();
  EXPECT_EQ(label->palette().color(QPalette::WindowText), GlobalColor::hightlightetTextColor());
  const QImage picture = highlighted.grab().toImage();
  // The palette only tells which colour was set. Looking for one pixel with blue more than 60
  // above red proves that it was painted too, since white, grey and black have equal parts of
  // both.
  bool tinted = false;
  for (int x = 0; x < picture.width() && !tinted; ++x) {
    for (int y = 0; y < picture.height() && !tinted; ++y) {
      const QColor pixel = picture.pixelColor(x, y);
      tinted = pixel.blue() > pixel.red() + 60;
    }
  }
  EXPECT_TRUE(tinted) << "the title is drawn in the highlight colour";
}

TEST(LanguageSelectionAlertRowViewTest, AFlagBeforeTheLanguageNameInAnAlertRow) {
  Window window;
  window.show();
  const Animations::Disabled noAnimations;
  auto* alert =
      new CustomAlertView(AlertStyle::sheet, QString("Language"), QString("Choose the language to listen in"));
  std::vector<QString> chosen;
  // "xx" stands for a language without a flag: its row must still show the name, with an empty
  // image.
  for (const auto& [code, name] :
       std::vector<std::pair<QString, QString>>{{"de", "Deutsch"}, {"en", "English"}, {"xx", "Klingon"}}) {
    auto* row = new LanguageSelectionAlertRowView;
    row->configure(languageFlagImage(code), name);
    // The name is copied into the handler, which runs long after this pass of the loop has ended.
    // The cell becomes the parent of the language row, which the lookup through parentWidget()
    // below relies on.
    alert->addContentRow(new BorderlessAlertRowView(
        {new ActionableView(row, true, [&chosen, name = name] { chosen.push_back(name); })}));
  }
  alert->addActionRow(new ActionableView("Cancel", TextStyle::bold(14), true, {}));
  ASSERT_TRUE(CustomAlertPresentationManager::shared()->present(alert));
  // The rows are found in the order they were added, so rows[0] is Deutsch, rows[1] English and
  // rows[2] the one without a flag.
  const auto rows = alert->findChildren<LanguageSelectionAlertRowView*>();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->descriptionLabel()->text(), "Deutsch");
  EXPECT_FALSE(rows[0]->flagImageView()->pixmap().isNull());
  EXPECT_TRUE(rows[2]->flagImageView()->pixmap().isNull()) << "no flag for a code without one";
  // Configuring a row again without a name must clear the old text and not keep it; the next call
  // fills the row once more.
  rows[1]->configure({}, std::nullopt);
  EXPECT_EQ(rows[1]->descriptionLabel()->text(), "");
  rows[1]->configure(languageFlagImage("en"), QString("English"));
  auto* firstChoice = qobject_cast<ActionableView*>(rows[0]->parentWidget());
  ASSERT_NE(firstChoice, nullptr);
  QTest::mouseClick(firstChoice->actionButton(), Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<QString>{"Deutsch"});
  EXPECT_EQ(CustomAlertPresentationManager::shared()->currentAlert(), nullptr) << "a choice closes the alert";
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    // The tap above has closed the first alert, so the pointer is free for a new one. Each pass
    // dismisses its own, or the next present would be refused.
    alert = new CustomAlertView(AlertStyle::sheet, QString("Language"), std::nullopt);
    for (const char* code : {"de", "en", "fr"}) {
      auto* row = new LanguageSelectionAlertRowView;
      row->configure(languageFlagImage(code), QString(code));
      alert->addContentRow(new BorderlessAlertRowView({new ActionableView(row, true, {})}));
    }
    ASSERT_TRUE(CustomAlertPresentationManager::shared()->present(alert));
    Screenshots::save(window, "LanguageSelectionAlertRowView", "sheet");
    CustomAlertPresentationManager::shared()->dismiss();
  }
}

}  // namespace custom_alert_view_test
