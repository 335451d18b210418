#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>

class QLineEdit;
class QPoint;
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
// Turns the mouse wheel over the point, one notch (120 units) at a time: away from the user for a positive count.
void turnWheel(QWidget& widget, const QPoint& at, int notches);
// Replaces the field's text by typing, in the window the keyboard belongs to, and leaves it with Return.
void typeInto(QWidget& window, QLineEdit* field, const QString& text);

}  // namespace UserGestures
