#pragma once

#include <QColor>
#include <QImage>

class QWidget;

// Contrast of what the guide draws, as the accessibility guidelines measure it (text and icons need 4.5:1).
namespace Contrast {

double luminance(const QColor& colour);
double ratio(const QColor& one, const QColor& other);
// A chip (a label or badge on its own ground) drawn over a picture of one colour: its commonest colour is its
// ground, and the pixel that stands out most from it is the text or symbol at full strength. Only the middle
// band is read, inside rounded ends, where nothing of the picture shows.
double ofChip(QWidget& chip, const QColor& picture);
// What the widget draws over a picture of one colour, translucent parts blended into it.
QImage overPicture(QWidget& widget, const QColor& picture);
// Within the area of a drawing: its commonest colour is the ground, and the pixel that stands out most from it
// is the text or symbol at full strength.
double inArea(const QImage& shown, const QRect& area);
// How strongly a symbol's strokes read within the area: the median contrast of its ink, the pixels that stand
// out from the ground by more than 1.5:1. A thin stroke smoothed over pixels it only half covers reads faint
// even when one pixel reaches full strength.
double ofInk(const QImage& shown, const QRect& area);

}  // namespace Contrast
