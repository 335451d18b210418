#pragma once

#include <QGeoCoordinate>
#include <QPointF>

// Web Mercator as the public tile servers use it: the world is a square of tileSize x 2^zoom pixels,
// x growing east from longitude -180 and y growing south from latitude +maxLatitude.
namespace MapProjection {

inline constexpr int tileSize = 256;
// Beyond this latitude the projection runs to infinity; the tiles stop here.
inline constexpr double maxLatitude = 85.0511287798066;
inline constexpr double earthRadius = 6378137.0;

double worldSize(double zoom);
QPointF worldPoint(const QGeoCoordinate& coordinate, double zoom);
QGeoCoordinate coordinate(const QPointF& worldPoint, double zoom);
// Ground metres one pixel spans at the latitude.
double metersPerPixel(double latitude, double zoom);

}  // namespace MapProjection
