#include "server/GeodesicDistance.h"

#include <gtest/gtest.h>

namespace geodesic_distance_test {

namespace {

// Reference lengths on the WGS84 ellipsoid; a sphere would be off by hundreds of metres on the first two.
TEST(GeodesicDistanceTest, MeasuresOnTheEllipsoid) {
  struct Case {
    double latitude1, longitude1, latitude2, longitude2;
    double metres;
  };
  const std::vector<Case> cases{
      {0, 0, 1, 0, 110574.389},
      {0, 0, 0, 1, 111319.491},
      {48.0, 11.0, 48.0, 11.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres);
    EXPECT_NEAR(GeodesicDistance::metres(c.latitude1, c.longitude1, c.latitude2, c.longitude2), c.metres, 0.01);
  }
}

}  // namespace

}  // namespace geodesic_distance_test
