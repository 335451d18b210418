#pragma once

#include <QString>

// What a player says of a file to play that does not come: the server refused it, or the downloads wait their
// longest wait for it after failure upon failure, so that it may still come later.
QString unavailableFileText(bool refused);
