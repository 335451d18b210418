#pragma once

#include <QPainterPath>
#include <QPointF>

// The aim in the middle of the camera picture: three rings whose inner and outer ones breathe towards the
// middle one, once a second each way. The light rings are drawn just outside a dark copy, offset by half a
// breath, so that the aim shows on bright and on dark pictures alike.
class CameraAimRings {
 public:
  static constexpr double breathSeconds = 1.0;
  static constexpr double lightRingsTimeOffset = 0.5;

  // side: the smaller side of the view; aimRelativeSize shrinks the aim beyond the device's zoom limit.
  // outline +1 gives the light rings, -1 the dark ones; breath 0 is the widest, 1 the narrowest.
  static QPainterPath path(QPointF centre, double side, double aimRelativeSize, double outline, double breath);
  // Where the breath is after the given time: there and back again with an ease-in-ease-out pace.
  static double breathAt(double seconds);
};
