#pragma once

#include <QColor>
#include <QGeoCoordinate>

// A circle on the ground: its size follows the zoom.
struct MapCircle {
  QGeoCoordinate center;
  double radius = 0;  // metres
  QColor fill = QColor(0, 122, 255, 51);
  QColor stroke = Qt::darkGray;
  double lineWidth = 1;
};
