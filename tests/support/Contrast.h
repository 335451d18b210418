#pragma once

#include <QColor>

class QWidget;

// Contrast of what the guide draws, as the accessibility guidelines measure it (text and icons need 4.5:1).
namespace Contrast {

double luminance(const QColor& colour);
double ratio(const QColor& one, const QColor& other);
// A chip (a label or badge on its own ground) drawn over a picture of one colour: its commonest colour is its
// ground, and the pixel that stands out most from it is the text or symbol at full strength. Only the middle
// band is read, inside rounded ends, where nothing of the picture shows.
double ofChip(QWidget& chip, const QColor& picture);

}  // namespace Contrast
