#pragma once

#include <QGeoCoordinate>

// A visible area: its centre and its north-south and east-west extents in degrees.
struct MapRegion {
  QGeoCoordinate center;
  double latitudeDelta = 0;
  double longitudeDelta = 0;

  // The region centred on the coordinate that spans the given ground distances.
  static MapRegion fromDistances(const QGeoCoordinate& center, double northSouthMeters, double eastWestMeters);
};
