#include "platform/map/MapRegion.h"

#include "platform/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MapRegion MapRegion::fromDistances(const QGeoCoordinate& center, double northSouthMeters, double eastWestMeters) {
  constexpr double metersPerDegree = MapProjection::earthRadius * std::numbers::pi / 180.0;
  // Near the poles a metre spans ever more degrees of longitude; the cosine is kept from reaching zero.
  const double cosine = std::max(std::cos(center.latitude() * std::numbers::pi / 180.0), 1e-6);
  return {center, northSouthMeters / metersPerDegree, std::min(eastWestMeters / (metersPerDegree * cosine), 360.0)};
}
