#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

class QPainter;

// What the map's drawn markers share: their colours and the count that cluster bubbles carry.
namespace MapMarkerStyle {

QColor selectedColor();
QColor unselectedClusterColor();
// The background of the appearance: borders of unselected markers, the count text, the call-out's frame.
QColor backgroundColor();
// Activator dots and their clusters.
QColor pinColor();
QFont countFont();

// A transparent square bitmap of the given side in points, at the scale of the screen.
QImage transparentImage(double side, double scale);
// The count centred on (s, s), as wide as its text and as high as one line of the count font.
void drawCount(QPainter& painter, int count, double s);

}  // namespace MapMarkerStyle
