/*
 * Drives small widgets and text helpers through their public interface, with setters on one side
 * and synthetic mouse and key events on the other, and checks the state read back. Where a change
 * has to be announced, a QSignalSpy is attached before the input, so its count separates what the
 * user did from what code did. Tables of cases cover the helpers and modes that depend on their
 * arguments alone. No test leaves state for another.
 */
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/LimitedLineEdit.h"
#include "platform/ui/LimitedTextEdit.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextLength.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace controls_test {

namespace {

const QString accented = QStringLiteral("e\u0301");  // one character of two code points
const QString thumb = QStringLiteral("\U0001F44D");  // one character of two UTF-16 units

}  // namespace

TEST(TextLengthTest, TextsAreCountedAndCutByWhatTheUserSees) {
  struct Case {
    QString text;
    int length;
    int limit;
    QString clipped;
  };
  // Three accented letters are six UTF-16 units but count as 3, so a limit of 2 keeps four units.
  // Thumb, "a", thumb is five units and also counts as 3. A limit above the length changes
  // nothing, and neither does a negative one: -1 leaves "abc" whole.
  const std::vector<Case> cases{
      {"abcdef", 6, 4, "abcd"},
      {accented.repeated(3), 3, 2, accented.repeated(2)},
      {thumb + "a" + thumb, 3, 2, thumb + "a"},
      {"", 0, 0, ""},
      {"abc", 3, 5, "abc"},
      {"abc", 3, -1, "abc"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text.toStdString());
    EXPECT_EQ(TextLength::userPerceived(test.text), test.length);
    EXPECT_EQ(TextLength::clipped(test.text, test.limit), test.clipped);
  }
}

TEST(LimitedFieldsTest, TypingAndPastingStopAtTheLimit) {
  LimitedLineEdit line;
  line.setLengthLimit(5);
  line.show();
  QTest::keyClicks(&line, "abcdefgh");
  EXPECT_EQ(line.text(), "abcde");
  line.clear();
  // Unlike the key clicks, this arrives as one piece: seven characters in fourteen units, of which
  // five characters, ten units, must remain.
  line.insert(accented.repeated(7));
  EXPECT_EQ(line.text(), accented.repeated(5)) << "a limit never splits a character";

  LimitedTextEdit area;
  area.setLengthLimit(6);
  area.show();
  area.insertPlainText("<b>bold</b>");
  EXPECT_EQ(area.toPlainText(), "<b>bol") << "inserted text is clipped and stays plain";
  // Lowering the limit also cuts text that is already in the field.
  area.setLengthLimit(2);
  EXPECT_EQ(area.toPlainText(), "<b");
}

TEST(PageIndicatorTest, ATapBesideTheCurrentDotTurnsOnePage) {
  PageIndicator dots;
  dots.resize(200, 26);
  dots.setNumberOfPages(4);
  dots.setCurrentPage(1);
  dots.show();
  QSignalSpy changes(&dots, &PageIndicator::currentPageChanged);
  QTest::mouseClick(&dots, Qt::LeftButton, {}, QPoint(190, 13));
  EXPECT_EQ(dots.currentPage(), 2);
  // The first tap went from page 1 to 2. These three go to 1, to 0 and then nowhere, so the spy
  // holds three signals, not four.
  QTest::mouseClick(&dots, Qt::LeftButton, {}, QPoint(5, 13));
  QTest::mouseClick(&dots, Qt::LeftButton, {}, QPoint(5, 13));
  QTest::mouseClick(&dots, Qt::LeftButton, {}, QPoint(5, 13));
  EXPECT_EQ(dots.currentPage(), 0) << "no page before the first";
  EXPECT_EQ(changes.count(), 3);
  // Values out of range are clamped, not ignored: 9 becomes 3, the last of four pages, and
  // shrinking to two pages then pulls 3 down to 1.
  dots.setCurrentPage(9);
  EXPECT_EQ(dots.currentPage(), 3);
  dots.setNumberOfPages(2);
  EXPECT_EQ(dots.currentPage(), 1);
}

TEST(LongPressDetectorTest, APressHeldStillBecomesALongPress) {
  QWidget target;
  target.resize(100, 100);
  target.show();
  LongPressDetector detector(&target);
  QSignalSpy presses(&detector, &LongPressDetector::longPressed);
  EXPECT_EQ(detector.timer().interval(), 500);

  QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(40, 40));
  // The move is 4 by 3 pixels, a distance of 5, and leaves the timer running; the 20 pixels
  // further down stop it.
  QTest::mouseMove(&target, QPoint(44, 43));
  ASSERT_TRUE(detector.timer().isActive()) << "a small movement is still holding still";
  // Firing the timeout by hand spares the test the wait of 500 ms. The signal takes a private
  // argument of QTimer, hence the braces.
  emit detector.timer().timeout({});
  ASSERT_EQ(presses.count(), 1);
  // The reported point is where the press began, not (44, 43) where the pointer ended.
  EXPECT_EQ(presses.front().front().toPoint(), QPoint(40, 40));

  QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(&target, QPoint(60, 40));
  EXPECT_FALSE(detector.timer().isActive()) << "a drag is no long press";
  QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_FALSE(detector.timer().isActive()) << "let go too early";
}

TEST(ActivityIndicatorTest, ShownOnlyWhileAnimating) {
  QWidget screen;
  auto* spinner = new ActivityIndicator(&screen);
  screen.show();
  // Showing a parent also shows its children unless they were hidden explicitly, so the spinner
  // has to hide itself before it is started.
  EXPECT_FALSE(spinner->isVisible());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_TRUE(spinner->isAnimating());
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_FALSE(spinner->isAnimating());
}

TEST(DatePickerTest, EachModeShowsItsPartsOnly) {
  struct Case {
    DatePicker::Mode mode;
    bool day;
    bool hour;
    bool calendar;
  };
  const std::vector<Case> cases{{DatePicker::Mode::date, true, false, true},
                                {DatePicker::Mode::time, false, true, false},
                                {DatePicker::Mode::dateAndTime, true, true, true}};
  for (const Case& test : cases) {
    const DatePicker picker(test.mode);
    EXPECT_EQ(bool(picker.displayedSections() & QDateTimeEdit::DaySection), test.day);
    EXPECT_EQ(bool(picker.displayedSections() & QDateTimeEdit::HourSection), test.hour);
    EXPECT_EQ(picker.calendarPopup(), test.calendar);
  }
}

TEST(SegmentedControlTest, OneSegmentIsChosenAndOnlyTheUsersChoiceIsReported) {
  SegmentedControl control(3);
  QSignalSpy changes(&control, &SegmentedControl::valueChanged);
  control.setTitleForSegment("Map", 0);
  // Three segments have the indices 0 to 2, so 3 is one past the end: the title is dropped and
  // reads back as empty.
  control.setTitleForSegment("Out of range", 3);
  EXPECT_EQ(control.titleForSegment(0), "Map");
  EXPECT_EQ(control.titleForSegment(3), "");
  EXPECT_EQ(control.selectedSegmentIndex(), 0);

  control.setSelectedSegmentIndex(1);
  // An index out of range is ignored, not clamped, so the choice stays at 1.
  control.setSelectedSegmentIndex(7);
  EXPECT_EQ(control.selectedSegmentIndex(), 1);
  EXPECT_EQ(changes.count(), 0) << "the owner's own choice is not reported";

  control.resize(300, 30);
  QTest::mouseClick(control.segment(2), Qt::LeftButton);
  EXPECT_EQ(control.selectedSegmentIndex(), 2);
  EXPECT_FALSE(control.segment(1)->isChecked());
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.front().front().toInt(), 2);
}

}  // namespace controls_test
