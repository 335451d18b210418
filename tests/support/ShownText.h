#pragma once

#include <QStringList>

#include <vector>

class QWidget;

// What a visitor reads on a screen, for the tests that assert what their pictures show. Texts are those of
// labels, buttons and text views; one is in sight when it is shown, not scrolled or clipped out of view, and not
// wholly under a widget that lies over it (a sheet, a bar, an alert's shade).
namespace ShownText {

// The whole texts in sight below the screen, top to bottom, then left to right.
QStringList inSight(QWidget& screen);

// The whole texts in sight that end in an ellipsis for want of room.
QStringList elided(QWidget& screen);

// What cuts a text in sight, one line per fault: a text that reaches out of the screen or out of a widget it lies
// in (a scrolled list's rows aside, which go on out of view), a text with less room than its lines need, and a
// text that overlaps what sits beside it (another text of its parent, or what its parent's layout sets beside it).
QStringList cuts(QWidget& screen);

// Each pair of the widgets that overlap, one line per pair: for the cells of a bar or the tiles of a grid.
QStringList overlaps(const std::vector<QWidget*>& widgets);

}  // namespace ShownText
