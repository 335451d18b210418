/*
 * Draws the three aim rings for one breath value and derives that value from elapsed time.
 */
#include "ui/camera/CameraAimRings.h"

#include <cmath>

QPainterPath CameraAimRings::path(QPointF centre, double side, double aimRelativeSize, double outline, double breath) {
  const double r = aimRelativeSize * 0.25 * side;
  QPainterPath rings;
  for (const double factor : {0.4 + 0.2 * breath, 1.0, 1.6 - 0.2 * breath}) {
    const double radius = factor * r + outline;
    rings.moveTo(centre.x(), centre.y() + radius);
    rings.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -90, -360);
  }
  return rings;
}

double CameraAimRings::breathAt(double seconds) {
  // At 1.5 seconds cycle is 1.5, so linear and the breath are 0.5 on the way back.
  const double cycle = std::fmod(std::abs(seconds), 2 * breathSeconds) / breathSeconds;
  const double linear = cycle <= 1 ? cycle : 2 - cycle;
  return (1 - std::cos(linear * M_PI)) / 2;
}
