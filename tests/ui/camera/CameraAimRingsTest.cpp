#include "ui/camera/CameraAimRings.h"

#include <gtest/gtest.h>

namespace camera_aim_rings_test {

namespace {

// The radii of the three rings, read from where each starts: straight below the centre.
std::vector<double> ringRadii(const QPainterPath& path, QPointF centre) {
  std::vector<double> radii;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto element = path.elementAt(i);
    if (element.isMoveTo()) {
      EXPECT_DOUBLE_EQ(element.x, centre.x());
      radii.push_back(element.y - centre.y());
    }
  }
  return radii;
}

struct RingCase {
  const char* name;
  double aimRelativeSize;
  double outline;
  double breath;
  std::vector<double> expected;
};

// A 400-point side gives r = 100 at full aim size.
const std::vector<RingCase> ringCases{
    {"light rings, widest", 1.0, 1, 0, {41, 101, 161}},
    {"light rings, narrowest", 1.0, 1, 1, {61, 101, 141}},
    {"dark rings, half way", 1.0, -1, 0.5, {49, 99, 149}},
    {"a smaller aim beyond the zoom limit", 0.5, 1, 0, {21, 51, 81}},
};

class CameraAimRingsTable : public ::testing::TestWithParam<RingCase> {};

TEST_P(CameraAimRingsTable, BreatheTowardsTheMiddleRing) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  const QPointF centre(215, 430);
  const auto radii = ringRadii(CameraAimRings::path(centre, 400, test.aimRelativeSize, test.outline, test.breath),
                               centre);
  ASSERT_EQ(radii.size(), test.expected.size());
  for (std::size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], test.expected[i], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraAimRingsTable, ::testing::ValuesIn(ringCases));

TEST(CameraAimBreath, GoesThereAndBackEachSecondWithEasedEnds) {
  const std::vector<std::pair<double, double>> samples{{0, 0}, {0.5, 0.5}, {1, 1}, {1.5, 0.5}, {2, 0}, {3, 1}};
  for (const auto& [seconds, breath] : samples) EXPECT_NEAR(CameraAimRings::breathAt(seconds), breath, 1e-9) << seconds;
  // Eased: a quarter of the way in time is less than a quarter of the way.
  EXPECT_LT(CameraAimRings::breathAt(0.25), 0.25);
}

}  // namespace

}  // namespace camera_aim_rings_test
