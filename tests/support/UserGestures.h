#pragma once

#include "platform/ui/IndexPath.h"

#include <Qt>
#include <QString>

class ListPicker;
class QLineEdit;
class QMenu;
class QPoint;
class QSlider;
class QWidget;
class TableView;
class TableViewCell;

// What a finger does on the screens, sent as the mouse events the widgets get from it; each waits for what the
// gesture set off on the main queue.
namespace UserGestures {

// Scrolls the row into sight and taps its centre.
void tapRow(TableView& table, const IndexPath& indexPath);
// Scrolls the row into sight and answers its cell, as the eye finds it.
TableViewCell* rowInSight(TableView& table, const IndexPath& indexPath);
// Moves through the open picker's rows with the arrow keys to the row of that title and chooses it with Return; false
// when no row has that title.
bool pickWithKeys(ListPicker& picker, const QString& title);
// Scrolls the row into sight and drags across it by dx: to the right for its leading actions, to the left for
// its trailing ones.
void swipeRow(TableView& table, const IndexPath& indexPath, int dx);
// Turns the mouse wheel over the point, one notch (120 units) at a time: away from the user for a positive count.
void turnWheel(QWidget& widget, const QPoint& at, int notches);
// Scrolls the row into sight and clicks it with the right button: its menu, once it is on screen; none when the row
// has no menu.
QMenu* openRowMenu(TableView& table, const IndexPath& indexPath);
// Clicks the menu's entry of that title, as the user picks it; false when the menu has no such entry.
bool chooseMenuEntry(QMenu& menu, const QString& title);
// Replaces the field's text by typing, in the window the keyboard belongs to, and leaves it with Return.
void typeInto(QWidget& window, QLineEdit* field, const QString& text);

// Presses the slider's thumb, drags it to where the value lies and lets it go.
void dragSlider(QSlider& slider, int value);
// Taps the slider's bar where the value lies.
void tapSlider(QSlider& slider, int value);
// Holds the key down on the focused widget: its press, the keyboard's repeats after its usual delay, its release.
void holdKey(QWidget& widget, Qt::Key key, int repeats);
// Turns the mouse wheel over the widget's centre, as above.
void turnWheel(QWidget& widget, int notches);

}  // namespace UserGestures
