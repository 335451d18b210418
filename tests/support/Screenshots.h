#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Pictures of what screen tests show, for people to look at (scripts/screens.sh). Nothing is written
// unless GUIDE_SCREENSHOT_DIR names a folder.
namespace Screenshots {

// The smallest phone the guide supports and the size its window opens at.
const std::vector<QSize>& phoneSizes();

// Writes what the widget shows now as "<Screen>-<state>-<width>x<height>.png", a space of the name written as
// "-"; answers the file's path,
// or nothing when no picture is wanted.
QString save(QWidget& widget, const QString& screen, const QString& state);

// Gives the widget each phone size in turn, lets it lay itself out and its pictures come, and saves one picture per
// size. The check, where given, runs at each size whether pictures are wanted or not: it asserts what the picture
// shows.
void saveAtPhoneSizes(QWidget& widget, const QString& screen, const QString& state,
                      const std::function<void()>& check = {});

// For a row or a bar: each phone's width at the height the widget needs there.
void saveAtPhoneWidths(QWidget& widget, const QString& screen, const QString& state);

}  // namespace Screenshots
