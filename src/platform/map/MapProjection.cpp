/*
 * Converts between geographic coordinates and pixels of a square Web Mercator world whose side
 * doubles with each zoom step; worldPoint and coordinate are inverses within the latitude limit.
 */
#include "platform/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MapProjection {

double worldSize(double zoom) { return tileSize * std::exp2(zoom); }

QPointF worldPoint(const QGeoCoordinate& coordinate, double zoom) {
  const double size = worldSize(zoom);
  const double latitude = std::clamp(coordinate.latitude(), -maxLatitude, maxLatitude) * std::numbers::pi / 180.0;
  const double x = (coordinate.longitude() + 180.0) / 360.0;
  const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4.0 + latitude / 2.0)) / (2.0 * std::numbers::pi);
  return {x * size, y * size};
}

QGeoCoordinate coordinate(const QPointF& point, double zoom) {
  const double size = worldSize(zoom);
  const double x = point.x() / size;
  const double y = std::clamp(point.y() / size, 0.0, 1.0);
  const double latitude = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y))) * 180.0 / std::numbers::pi;
  // Points east or west of the square wrap around the globe.
  double longitude = std::fmod(x * 360.0, 360.0);
  // fmod keeps the dividend's sign: x = -0.25 gives -90, raised to 270, hence longitude 90.
  if (longitude < 0) longitude += 360.0;
  return {latitude, longitude - 180.0};
}

// Mercator stretches with latitude: at 60 degrees a pixel spans half the metres it does at the
// equator.
double metersPerPixel(double latitude, double zoom) {
  return std::cos(latitude * std::numbers::pi / 180.0) * 2.0 * std::numbers::pi * earthRadius / worldSize(zoom);
}

}  // namespace MapProjection
