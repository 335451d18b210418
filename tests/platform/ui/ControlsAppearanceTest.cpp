#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BottomBar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/LabelButton.h"
#include "platform/ui/LimitedLineEdit.h"
#include "platform/ui/LimitedTextEdit.h"
#include "platform/ui/OverlayButton.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/RangeSlider.h"
#include "platform/ui/Switch.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace controls_appearance_test {

// The controls as an editor shows them, in a form at the narrowest phone: each gets at least the room it
// asks for, so no part of a control is cut.
TEST(ControlsAppearanceTest, EveryControlGetsTheRoomItNeedsAtTheNarrowestPhone) {
  // An editor's form scrolls on a phone.
  QScrollArea screen;
  screen.setWidgetResizable(true);
  auto* form = new QWidget;
  auto* layout = new QFormLayout(form);
  auto* on = new Switch;
  on->setChecked(true);
  layout->addRow("Switch on", on);
  layout->addRow("Switch off", new Switch);
  auto* range = new RangeSlider;
  range->setMaximumValue(200);
  range->setUpperValue(90);
  range->setLowerValue(30);
  layout->addRow("Duration", range);
  auto* pages = new PageIndicator;
  pages->setNumberOfPages(4);
  pages->setCurrentPage(1);
  layout->addRow("Pages", pages);
  auto* spinner = new ActivityIndicator;
  layout->addRow("Loading", spinner);
  const QDateTime moment(QDate(2026, 12, 14), QTime(17, 30));
  using Mode = DatePicker::Mode;
  for (const auto& [label, mode] :
       {std::pair{"Date", Mode::date}, std::pair{"Time", Mode::time}, std::pair{"Both", Mode::dateAndTime}}) {
    auto* picker = new DatePicker(mode);
    picker->setDateTime(moment);
    layout->addRow(label, picker);
  }
  auto* name = new LimitedLineEdit;
  name->setLengthLimit(20);
  name->setText("Fountain");
  layout->addRow("Name", name);
  auto* text = new LimitedTextEdit;
  text->setPlainText("A fountain of the four rivers in the palace garden.");
  text->setFixedHeight(80);
  layout->addRow("Text", text);
  screen.setWidget(form);
  screen.resize(360, 640);
  screen.show();
  spinner->startAnimating();
  drainMainQueue();

  for (QWidget* control : {static_cast<QWidget*>(on), static_cast<QWidget*>(range), static_cast<QWidget*>(pages),
                           static_cast<QWidget*>(name)}) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_GE(control->height(), control->minimumSizeHint().height());
    EXPECT_GE(control->width(), control->minimumSizeHint().width());
  }
  EXPECT_EQ(form->width(), screen.viewport()->width()) << "the form fits the narrowest phone";
  EXPECT_EQ(spinner->size(), spinner->sizeHint()) << "spare room does not blow the spinner up";
  EXPECT_EQ(pages->height(), pages->sizeHint().height());
  for (DatePicker* picker : form->findChildren<DatePicker*>()) {
    SCOPED_TRACE(picker->text().toStdString());
    EXPECT_GE(picker->width(), picker->sizeHint().width()) << "the whole date and time show";
  }
  Screenshots::saveAtPhoneSizes(screen, "Controls", "form");
}

namespace {

QRect stepRect(const DatePicker& picker, QStyle::SubControl step) {
  QStyleOptionSpinBox option;
  option.initFrom(&picker);
  option.frame = true;
  option.buttonSymbols = picker.buttonSymbols();
  return picker.style()->subControlRect(QStyle::CC_SpinBox, &option, step, &picker);
}

QRect calendarButtonRect(const DatePicker& picker) {
  QStyleOptionComboBox option;
  option.initFrom(&picker);
  option.frame = true;
  option.editable = true;
  return picker.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &picker);
}

}  // namespace

// Whatever a finger uses is at least a touch target high at the size it asks for.
TEST(ControlsAppearanceTest, EveryControlAFingerUsesAsksForATouchTarget) {
  QPushButton button("Tap");
  QSlider slider(Qt::Horizontal);
  QLineEdit field;
  QComboBox list;
  list.addItems({"One", "Two"});
  DatePicker date(DatePicker::Mode::date);
  DatePicker time(DatePicker::Mode::time);
  for (QWidget* control : std::initializer_list<QWidget*>{&button, &slider, &field, &list, &date, &time}) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_GE(control->sizeHint().height(), GuideStyle::touchTarget);
  }
  QSlider upright(Qt::Vertical);
  EXPECT_GE(upright.sizeHint().width(), GuideStyle::touchTarget);
}

// A tap anywhere on a slider's height takes the thumb there, not just one on the thumb.
TEST(ControlsAppearanceTest, ASliderFollowsAFingerLandingBesideItsThumb) {
  QSlider slider(Qt::Horizontal);
  slider.setRange(0, 100);
  slider.resize(300, slider.sizeHint().height());
  slider.show();
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(225, 2));
  EXPECT_NEAR(slider.value(), 75, 3);
}

// Time is set with two step buttons side by side, each a touch target, and a date with a calendar button
// as wide: a finger hits them, the desktop's small arrows it would miss.
TEST(ControlsAppearanceTest, DateAndTimeAreSetWithButtonsAFingerHits) {
  DatePicker time(DatePicker::Mode::time);
  time.setTime(QTime(17, 30));
  time.resize(time.sizeHint());
  time.show();
  const QRect down = stepRect(time, QStyle::SC_SpinBoxDown);
  const QRect up = stepRect(time, QStyle::SC_SpinBoxUp);
  for (const QRect& step : {down, up}) {
    EXPECT_GE(step.width(), GuideStyle::touchTarget);
    EXPECT_GE(step.height(), GuideStyle::touchTarget - 2 * time.style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth));
  }
  EXPECT_FALSE(down.intersects(up));
  EXPECT_FALSE(stepRect(time, QStyle::SC_SpinBoxEditField).intersects(down));
  QTest::mouseClick(&time, Qt::LeftButton, {}, up.center());
  EXPECT_GT(time.time(), QTime(17, 30));
  QTest::mouseClick(&time, Qt::LeftButton, {}, down.center());
  QTest::mouseClick(&time, Qt::LeftButton, {}, down.center());
  EXPECT_LT(time.time(), QTime(17, 30));

  DatePicker date(DatePicker::Mode::date);
  date.resize(date.sizeHint());
  date.show();
  const QRect calendar = calendarButtonRect(date);
  EXPECT_GE(calendar.width(), GuideStyle::touchTarget);
  QTest::mouseClick(&date, Qt::LeftButton, {}, QPoint(date.width() - GuideStyle::touchTarget / 2, date.height() / 2));
  EXPECT_TRUE(date.calendarWidget()->isVisible());
  date.calendarWidget()->window()->close();
}

// Typed text keeps off the field's border, in one line as in many.
TEST(ControlsAppearanceTest, TypedTextKeepsOffTheBorder) {
  LimitedLineEdit line;
  line.resize(300, GuideStyle::touchTarget);
  QStyleOptionFrame option;
  option.initFrom(&line);
  option.lineWidth = line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &line);
  const QRect text = line.style()->subElementRect(QStyle::SE_LineEditContents, &option, &line);
  EXPECT_GE(text.left(), GuideStyle::fieldPadding);
  EXPECT_LE(text.right(), line.width() - 1 - GuideStyle::fieldPadding);

  LimitedTextEdit lines;
  lines.setPlainText("A fountain");
  lines.resize(300, 80);
  lines.show();
  EXPECT_GE(lines.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), GuideStyle::fieldPadding);
}

// A button over the camera's picture: its symbol's strokes read over the brightest and the darkest picture,
// enabled or not.
TEST(ControlsAppearanceTest, OverlaySymbolsReadOverBrightAndDarkPictures) {
  OverlayButton button(QIcon::fromTheme(QStringLiteral("camera-off")));
  const QRect symbol(button.width() / 2 - 12, button.height() / 2 - 12, 24, 24);
  for (const bool enabled : {true, false}) {
    button.setEnabled(enabled);
    for (const QColor& picture : {QColor(Qt::white), QColor(Qt::black)}) {
      SCOPED_TRACE(std::string(enabled ? "enabled over " : "disabled over ") + picture.name().toStdString());
      EXPECT_GE(Contrast::ofInk(Contrast::overPicture(button, picture), symbol), 4.5);
    }
  }
}

// A keyboard user sees which button Enter or Space would press: an alert's answer, a tab of the bottom bar and its main
// action each look different once they have the focus.
TEST(ControlsAppearanceTest, AButtonWithTheKeyboardsFocusIsDrawnAsFocused) {
  QWidget screen;
  auto* layout = new QVBoxLayout(&screen);
  auto* answer = new LabelButton;
  answer->setTitle("OK");
  auto* bar = new BottomBar;
  QPixmap symbol(24, 24);
  symbol.fill(Qt::black);
  QToolButton* tab = bar->addItem(QIcon(symbol), "History");
  QToolButton* scan = bar->addMainAction(QIcon(symbol), "Scan");
  auto* elsewhere = new QLineEdit;
  for (QWidget* widget : std::initializer_list<QWidget*>{answer, bar, elsewhere}) layout->addWidget(widget);
  screen.resize(360, 240);
  screen.show();
  QApplication::setActiveWindow(&screen);
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{answer, tab, scan}) {
    SCOPED_TRACE(button->text().toStdString());
    elsewhere->setFocus();
    const QImage resting = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), resting);
  }
}

}  // namespace controls_appearance_test
