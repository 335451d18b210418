/*
 * Checks Vector3d arithmetic, normalising, rotation, spherical construction, comparison and JSON
 * against values worked out by hand. Larger sets of inputs sit in tables run by a loop, where
 * SCOPED_TRACE names the failing row. Results of trigonometry are compared within a tolerance,
 * while sums and products of small numbers use ==, which is exact. The tests share no state, so
 * they can run in any order.
 */
#include "core/ApproxNumber.h"
#include "core/DecodingError.h"
#include "core/Vector3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

// gtest finds the printers of outside types beside them, so they stay outside the file's namespace.
static void PrintTo(const Vector3d& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace vector3d_test {

namespace {

// The tolerance is absolute and applies to each coordinate by itself, which suits the small
// magnitudes used here; far larger coordinates would need a wider one.
void expectNear(const Vector3d& actual, const Vector3d& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
  EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

TEST(Vector3dTest, Arithmetic) {
  const Vector3d a(1, 2, 3);
  const Vector3d b(4, -5, 6);
  EXPECT_EQ(a + b, Vector3d(5, -3, 9));
  EXPECT_EQ(a - b, Vector3d(-3, 7, -3));
  EXPECT_EQ(a * 2, Vector3d(2, 4, 6));
  EXPECT_EQ(2 * a, Vector3d(2, 4, 6));
  EXPECT_EQ(b / 2, Vector3d(2, -2.5, 3));
  Vector3d c = a;
  c += b;
  EXPECT_EQ(c, a + b);
  c -= b;
  // The first subtraction only undoes the addition above; the second brings c to a - b. Small
  // whole numbers keep this exact.
  c -= b;
  EXPECT_EQ(c, a - b);
  EXPECT_NE(a, Vector3d(1, 2, 3.0000001));
  EXPECT_DOUBLE_EQ(Vector3d::dot(a, b), 12);
  EXPECT_DOUBLE_EQ(Vector3d(2, 3, 6).lengthSquared(), 49);
  EXPECT_DOUBLE_EQ(Vector3d(2, 3, 6).length(), 7);
  EXPECT_DOUBLE_EQ(Vector3d::distanceSquared(Vector3d(1, 1, 1), Vector3d(3, 4, 7)), 49);
  EXPECT_DOUBLE_EQ(Vector3d::distance(Vector3d(1, 1, 1), Vector3d(3, 4, 7)), 7);
  // The dot product is 6 and the lengths are 2 and 3√2, so the cosine is 6 / (6√2), the root of
  // one half.
  EXPECT_DOUBLE_EQ(Vector3d::cosAngle(Vector3d(2, 0, 0), Vector3d(3, 3, 0)), std::sqrt(0.5));
}

TEST(Vector3dTest, ZeroVectorHasNoDirection) {
  const Vector3d zero;
  EXPECT_EQ(zero, Vector3d(0, 0, 0));
  EXPECT_FALSE(zero.normalized());
  EXPECT_EQ(zero.withLength(5), Vector3d(0, 0, 5));
}

TEST(Vector3dTest, NormalizedAndWithLength) {
  struct Case {
    Vector3d v;
    std::optional<Vector3d> normalized;
    Vector3d withLength10;
  };
  // The length must be greater than the smallest normal float, about 1.18e-38, although the
  // coordinates are doubles. So 1e-37 still has a direction, while 1e-39 and the limit itself have
  // none, and withLength then falls back to the z axis.
  const std::vector<Case> cases = {
      {{3, 0, 4}, Vector3d(0.6, 0, 0.8), {6, 0, 8}},
      {{0, -2, 0}, Vector3d(0, -1, 0), {0, -10, 0}},
      {{1e-37, 0, 0}, Vector3d(1, 0, 0), {10, 0, 0}},
      {{1e-39, 0, 0}, std::nullopt, {0, 0, 10}},
      {{std::numeric_limits<float>::min(), 0, 0}, std::nullopt, {0, 0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.v));
    const auto normalized = c.v.normalized();
    // Must stop the test on a mismatch, because the next line dereferences the expected value
    // whenever the actual one is present.
    ASSERT_EQ(normalized.has_value(), c.normalized.has_value());
    if (normalized) expectNear(*normalized, *c.normalized);
    expectNear(c.v.withLength(10), c.withLength10);
  }
}

TEST(Vector3dTest, RotationMultipliesByRows) {
  // The nine numbers fill the matrix row by row, so multiplying by the x unit vector picks the
  // first column: 1, 4, 7.
  const RotationMatrix m{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(m * Vector3d(1, 0, 0), Vector3d(1, 4, 7));
  EXPECT_EQ(Vector3d(0, 0, 1).rotated(m), Vector3d(3, 6, 9));
  const RotationMatrix quarterTurnAboutZ{0, -1, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(quarterTurnAboutZ * Vector3d(1, 2, 3), Vector3d(-2, 1, 3));
}

TEST(Vector3dTest, SphericalConstructionPutsThePoleOnY) {
  struct Case {
    double latitude, longitude, radius;
    Vector3d expected;
  };
  // Latitude lifts towards y and longitude turns from x towards z. For 45, 180 and radius √2, y is
  // √2·sin 45° = 1 and x is √2·cos 45°·cos 180° = -1.
  const std::vector<Case> cases = {
      {0, 0, 2, {2, 0, 0}},
      {0, 90, 1, {0, 0, 1}},
      {90, 0, 1, {0, 1, 0}},
      {-90, 45, 3, {0, -3, 0}},
      {45, 180, std::sqrt(2.0), {-1, 1, 0}},
  };
  constexpr double radiansPerDegree = std::numbers::pi / 180;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << " " << c.longitude);
    expectNear(Vector3d::fromLatitudeLongitude(c.latitude, c.longitude, c.radius), c.expected);
    expectNear(Vector3d::fromLatitudeLongitudeRadians(c.latitude * radiansPerDegree, c.longitude * radiansPerDegree,
                                                      c.radius),
               c.expected);
  }
}

TEST(Vector3dTest, NearlyEqualBelowOneHundredthApart) {
  struct Case {
    Vector3d other;
    bool nearlyEqual;
  };
  const Vector3d origin(1, 2, 3);
  // The distance decides, not the single coordinates: three offsets of 0.005 give about 0.0087 and
  // pass, three of 0.006 give about 0.0104 and fail.
  const std::vector<Case> cases = {
      {{1.009, 2, 3}, true},
      {{1.01, 2, 3}, false},
      {{1, 2, 2.991}, true},
      {{1.005, 2.005, 3.005}, true},
      {{1.006, 2.006, 3.006}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.other));
    EXPECT_EQ(origin.isNearlyEqual(c.other), c.nearlyEqual);
  }
  // Starting from zero avoids rounding in the subtraction, so this shows that a distance of
  // exactly 0.01 is already too far.
  EXPECT_FALSE(Vector3d().isNearlyEqual(Vector3d(0.01, 0, 0)));
  EXPECT_FALSE(Vector3d().isNearlyEqual(ApproxNumber(0, 0, 0)));
}

TEST(Vector3dTest, Json) {
  EXPECT_EQ(Vector3d::fromJson({{"x", 1}, {"y", 2}, {"z", 3}, {"w", 4}}), Vector3d(1, 2, 3));
  EXPECT_EQ(Vector3d(1.5, -2, 0).toJson(), QJsonObject({{"x", 1.5}, {"y", -2}, {"z", 0}}));
  try {
    Vector3d::fromJson({{"x", 1}, {"y", 2}}, {"opticalAxis"});
    // Without this the test would pass when nothing is thrown, since the checks sit in the catch
    // block.
    ADD_FAILURE() << "decoded without z";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(error.name(), "z");
    EXPECT_EQ(error.codingPath(), QStringList{"opticalAxis"});
  }
  EXPECT_THROW(Vector3d::fromJson({{"x", 1}, {"y", true}, {"z", 3}}), DecodingError);
}

TEST(Vector3dTest, ViewDirectionMatchTakesZAsVertical) {
  struct Case {
    Vector3d u;
    double angle;
    Vector3d v;
    std::array<double, 3> expected;
  };
  constexpr double pi = std::numbers::pi;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double halfRoot = std::sqrt(0.5);
  // In these rows the second number is the cosine between u and v, whatever the angle: (1,0,1) and
  // (0,1,1) give 1 / (√2·√2) = 0.5. A negative angle and NaN give the same result. The first
  // number then depends only on how steeply the two rise towards z: both rise 45° in the last row,
  // so it is 1.
  const std::vector<Case> cases = {
      {{1, 0, 0}, -1, {0, 1, 0}, {1, 0, 1}},
      {{1, 0, 0}, 0, {0, 1, 0}, {0, 0, 0}},
      {{1, 0, 0}, nan, {0, 1, 0}, {1, 0, 1}},
      {{1, 0, 0}, pi, {0, 1, 0}, {0.5, 0, 1}},
      {{1, 0, 0}, pi / 2, {0, 1, 0}, {(1 - std::cos(pi / 4)) / 2, 0, 0.5}},
      {{2, 0, 0}, -1, {0, 3, 3}, {halfRoot, 0, halfRoot}},
      {{1, 0, 0}, -1, {0, 0, 1}, {0, 0, 0}},
      {{0, 1, 1}, 0, {0, 2, 2}, {1, 1, 1}},
      {{1, 0, 1}, -1, {0, 1, 1}, {1, 0.5, 1}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto match = Vector3d::viewDirectionMatch(cases[i].u, cases[i].angle, cases[i].v);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(match[k], cases[i].expected[k], 1e-12) << "number " << k;
  }
}

}  // namespace

}  // namespace vector3d_test
