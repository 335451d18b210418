/*
 * Solves the inverse geodesic problem with GeographicLib, which hands back the length through its
 * last argument.
 */
#include "server/GeodesicDistance.h"

#include <GeographicLib/Geodesic.hpp>

double GeodesicDistance::metres(double latitude1, double longitude1, double latitude2, double longitude2) {
  double distance = 0;
  GeographicLib::Geodesic::WGS84().Inverse(latitude1, longitude1, latitude2, longitude2, distance);
  return distance;
}
