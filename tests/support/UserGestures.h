#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>

class QLineEdit;
class QMenu;
class QWidget;
class TableView;

// What a finger does on the screens, sent as the mouse events the widgets get from it; each waits for what the
// gesture set off on the main queue.
namespace UserGestures {

// Scrolls the row into sight and taps its centre.
void tapRow(TableView& table, const IndexPath& indexPath);
// Scrolls the row into sight and drags across it by dx: to the right for its leading actions, to the left for
// its trailing ones.
void swipeRow(TableView& table, const IndexPath& indexPath, int dx);
// Scrolls the row into sight and clicks it with the right button: its menu, once it is on screen; none when the row
// has no menu.
QMenu* openRowMenu(TableView& table, const IndexPath& indexPath);
// Clicks the menu's entry of that title, as the user picks it; false when the menu has no such entry.
bool chooseMenuEntry(QMenu& menu, const QString& title);
// Replaces the field's text by typing, in the window the keyboard belongs to, and leaves it with Return.
void typeInto(QWidget& window, QLineEdit* field, const QString& text);

}  // namespace UserGestures
