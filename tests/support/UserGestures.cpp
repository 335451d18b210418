/*
 * Plays a user's taps, swipes, wheel turns and key presses by sending Qt events to the widgets.
 * The row gestures first bring the row into view through rowCentre and then aim at the table's
 * viewport; the slider gestures get their points from sliderPoint. Each gesture that is sent ends
 * by draining the main queue, so its queued effects have run when the call returns.
 */
#include "support/UserGestures.h"

#include "platform/ui/ListPicker.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace UserGestures {

namespace {

// The row's centre in the viewport's coordinates, once the row is in sight.
std::optional<QPoint> rowCentre(TableView& table, const IndexPath& indexPath) {
  table.scrollToRow(indexPath);
  table.layoutRows();
  const TableViewCell* cell = table.cellForRow(indexPath);
  if (!cell) {
    ADD_FAILURE() << "no row " << indexPath.section << "/" << indexPath.row << " in sight";
    return std::nullopt;
  }
  // The events go to the viewport, so the point has to be in its coordinates and not the cell's.
  return cell->mapTo(table.viewport(), cell->rect().center());
}

// Where on a horizontal slider the thumb's centre stands at the value, as the slider maps a press on its bar.
QPoint sliderPoint(const QSlider& slider, int value) {
  QStyleOptionSlider option;
  // initFrom fills in what any widget has, such as its rectangle and state; the slider's own range
  // and position have to be set by hand.
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  const QStyle& style = *slider.style();
  const QRect groove = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
  const QRect thumb = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  const int span = groove.right() - thumb.width() + 1 - groove.x();
  // The thumb's left edge travels the groove less the thumb's width. With a groove from 0 to 199
  // and a thumb of 20 the span is 180, so 50 in a range of 0 to 100 puts the edge at 90 and the
  // centre at 100.
  const int x = groove.x() + QStyle::sliderPositionFromValue(option.minimum, option.maximum, value, span);
  return {x + thumb.width() / 2, slider.height() / 2};
}

// How long a keyboard waits before it repeats a held key, and how often it repeats it then.
constexpr int keyRepeatDelayMilliseconds = 500;
constexpr int keyRepeatIntervalMilliseconds = 33;

void sendKey(QWidget& widget, QEvent::Type type, Qt::Key key, bool repeated) {
  QKeyEvent event(type, key, Qt::NoModifier, QString(), repeated);
  QApplication::sendEvent(&widget, &event);
}

}  // namespace

void tapRow(TableView& table, const IndexPath& indexPath) {
  const auto centre = rowCentre(table, indexPath);
  if (!centre) return;
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, *centre);
  drainMainQueue();
}

// Unlike rowCentre, this records no test failure and hands on whatever cellForRow answers.
TableViewCell* rowInSight(TableView& table, const IndexPath& indexPath) {
  table.scrollToRow(indexPath);
  table.layoutRows();
  return table.cellForRow(indexPath);
}

bool pickWithKeys(ListPicker& picker, const QString& title) {
  QListWidget& list = *picker.list();
  const auto found = list.findItems(title, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  const int wanted = list.row(found.front());
  const Qt::Key step = wanted < list.currentRow() ? Qt::Key_Up : Qt::Key_Down;
  // From row 1 to row 4 this presses Down three times. The cap on moves ends the loop even when
  // the list does not follow the keys.
  for (int moves = 0; moves < list.count() && list.currentRow() != wanted; ++moves) QTest::keyClick(&list, step);
  QTest::keyClick(&list, Qt::Key_Return);
  drainMainQueue();
  return true;
}

void swipeRow(TableView& table, const IndexPath& indexPath, int dx) {
  const auto start = rowCentre(table, indexPath);
  if (!start) return;
  // A negative dx swipes to the left.
  const QPoint end = *start + QPoint(dx, 0);
  QTest::mousePress(table.viewport(), Qt::LeftButton, {}, *start);
  QTest::mouseMove(table.viewport(), end);
  QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, end);
  drainMainQueue();
}

void turnWheel(QWidget& widget, const QPoint& at, int notches) {
  // Qt counts wheel turns in eighths of a degree, and a usual notch is 15 degrees, hence 120.
  // Three notches down arrive as three events of -120, and zero notches send none.
  const int step = notches > 0 ? 120 : -120;
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
  }
  drainMainQueue();
}

// The window system turns a right click into a menu request, which is what the table hears of it.
QMenu* openRowMenu(TableView& table, const IndexPath& indexPath) {
  const auto centre = rowCentre(table, indexPath);
  if (!centre) return nullptr;
  QContextMenuEvent request(QContextMenuEvent::Mouse, *centre, table.viewport()->mapToGlobal(*centre));
  QApplication::sendEvent(table.viewport(), &request);
  drainMainQueue();
  // This relies on the menu opening without blocking: a handler that called exec() would hold the
  // call until the menu closed. A null answer means that no menu is open.
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool chooseMenuEntry(QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    if (action->text() != title) continue;
    // The entry's place comes from the menu's layout, so the menu has to be open. Titles must
    // match exactly, and the first match is taken.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    drainMainQueue();
    return true;
  }
  return false;
}

void typeInto(QWidget& window, QLineEdit* field, const QString& text) {
  // A field gets the keyboard focus only in the active window, so the window comes first.
  // Selecting all and deleting then clears the old text before the new one is typed.
  QApplication::setActiveWindow(&window);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
  drainMainQueue();
}

void dragSlider(QSlider& slider, int value) {
  const QPoint start = sliderPoint(slider, slider.sliderPosition());
  const QPoint end = sliderPoint(slider, value);
  QTest::mousePress(&slider, Qt::LeftButton, {}, start);
  // A stop halfway gives the slider a move on the way, as a finger would, before the one that
  // reaches the value.
  QTest::mouseMove(&slider, (start + end) / 2);
  QTest::mouseMove(&slider, end);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, end);
  drainMainQueue();
}

void tapSlider(QSlider& slider, int value) {
  QTest::mouseClick(&slider, Qt::LeftButton, {}, sliderPoint(slider, value));
  drainMainQueue();
}

void holdKey(QWidget& widget, Qt::Key key, int repeats) {
  sendKey(widget, QEvent::KeyPress, key, false);
  QTest::qWait(keyRepeatDelayMilliseconds);
  // A held key repeats as a release and a press, both marked as repeats; the last release alone is
  // unmarked and means the key was let go. Three repeats give four presses and four releases over
  // at least 599 milliseconds. qWait keeps the event loop running, so the widget's timers fire
  // meanwhile.
  for (int repeat = 0; repeat < repeats; ++repeat) {
    sendKey(widget, QEvent::KeyRelease, key, true);
    sendKey(widget, QEvent::KeyPress, key, true);
    QTest::qWait(keyRepeatIntervalMilliseconds);
  }
  sendKey(widget, QEvent::KeyRelease, key, false);
  drainMainQueue();
}

void turnWheel(QWidget& widget, int notches) { turnWheel(widget, widget.rect().center(), notches); }

}  // namespace UserGestures
