#pragma once

#include <QLabel>

// A label that never reads its text as markup (texts come from the server or from users), in the type
// scale's step for the size.
QLabel* plainTextLabel(int pixelSize, bool bold);
