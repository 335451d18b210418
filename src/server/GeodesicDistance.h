#pragma once

// Distances on the WGS84 ellipsoid, as exact as the platform's location distance.
class GeodesicDistance {
 public:
  // Metres between two points given in degrees.
  static double metres(double latitude1, double longitude1, double latitude2, double longitude2);
};
