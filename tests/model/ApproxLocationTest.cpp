/*
 * Pins down the geometry, tolerance and decoding rules of ApproxLocation against worked numbers.
 * The tables of distance cases use two points 0.001 degrees of latitude apart, so the expected
 * value is the chord and only the margins vary. Two margin rules exist side by side: distance adds
 * up horizontal and vertical accuracies, while distanceRange combines them into one radius per
 * location and can cap it. The last tests feed Qt position data through LocationFix, where absent
 * values must become numbers the distance code can handle.
 */
#include "model/ApproxLocation.h"

#include "core/DecodingError.h"
#include "core/Vector3d.h"
#include "platform/location/LocationFix.h"

#include <QDateTime>
#include <QGeoPositionInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace approx_location_test {

namespace {

using Type = ApproxLocation::ApproximationType;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The chord between two points 0.001 degrees of latitude apart on the earth sphere.
constexpr double chord = 111.194927;

// Takes the values in the order of LocationFix's fields; the tests pass -1 for an accuracy that is
// not available.
std::shared_ptr<ApproxLocation> location(double latitude, double longitude, double altitude,
                                         double horizontalAccuracy, double verticalAccuracy) {
  return ApproxLocation::initFromLocation({latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy});
}

TEST(ApproxLocationTest, StartsAtTheOriginWithoutAccuracies) {
  const auto initial = ApproxLocation::create();
  EXPECT_EQ(*initial, *location(0, 0, 0, -1, -1));
}

TEST(ApproxLocationTest, EarthCentredPositionHasThePoleOnY) {
  struct Case {
    double latitude;
    double longitude;
    double altitude;
    Vector3d position;
  };
  // Longitude 0 on the equator lies on +x, longitude 90 on +z and the north pole on +y. Altitude
  // lengthens the radius of 6371000: at the pole 100 gives 6371100, and at longitude 180 an
  // altitude of -1000 gives x = -6370000.
  const std::vector<Case> cases = {
      {0, 0, 0, {6371000, 0, 0}},
      {0, 90, 0, {0, 0, 6371000}},
      {90, 0, 100, {0, 6371100, 0}},
      {0, 180, -1000, {-6370000, 0, 0}},
      {-90, 45, 0, {0, -6371000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << " " << c.longitude << " " << c.altitude);
    const Vector3d position = location(c.latitude, c.longitude, c.altitude, -1, -1)->earthCentredPosition();
    EXPECT_NEAR(position.x, c.position.x, 1e-6);
    EXPECT_NEAR(position.y, c.position.y, 1e-6);
    EXPECT_NEAR(position.z, c.position.z, 1e-6);
  }
}

TEST(ApproxLocationTest, DistanceWidensByBothMarginsWithTenForEachMissingAccuracy) {
  struct Case {
    const char* name;
    double accuracy1;  // horizontal and vertical of the first location
    double accuracy2;
    double margins;
  };
  // Both locations use one number for horizontal and vertical, so each accuracy counts twice.
  // Known accuracies 2 and 3 give 2 + 2 + 3 + 3 = 10; with the second one missing it is 2 + 2 + 10
  // + 10 = 24.
  const std::vector<Case> cases = {
      {"not available", -1, -1, 40}, {"zero counts as missing", 0, 0, 40}, {"not a number", nan, nan, 40},
      {"known", 2, 3, 10},           {"mixed", 2, -1, 24},
  };
  const auto north = [](double accuracy) { return location(0.001, 0, 0, accuracy, accuracy); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = location(0, 0, 0, c.accuracy1, c.accuracy1);
    const auto b = north(c.accuracy2);
    EXPECT_NEAR(a->distance(*b, Type::average), chord, 1e-5);
    EXPECT_NEAR(a->distance(*b, Type::minimum), chord - c.margins, 1e-5);
    EXPECT_NEAR(a->distance(*b, Type::maximum), chord + c.margins, 1e-5);
  }
  const auto a = location(0, 0, 0, -1, -1);
  const auto b = north(-1);
  EXPECT_NEAR(a->distance(*b, Type::minimum), 71.19, 0.01);
  EXPECT_NEAR(a->distance(*b, Type::maximum), 151.19, 0.01);
}

TEST(ApproxLocationTest, DistanceIncludesAltitudesAndMinimumStopsAtZero) {
  const auto ground = location(48, 11, 0, 1, 1);
  const auto tower = location(48, 11, 300, 1, 1);
  EXPECT_NEAR(ground->distance(*tower, Type::average), 300, 1e-6);
  // The four accuracies of 1 make a margin of 4, hence 300 - 4 = 296. For the altitude difference
  // of 2 below, 2 - 4 would be negative, so the minimum is held at 0.
  EXPECT_NEAR(ground->distance(*tower, Type::minimum), 296, 1e-6);
  EXPECT_EQ(ground->distance(*ground, Type::minimum), 0.0);
  EXPECT_EQ(ground->distance(*location(48, 11, 2, 1, 1), Type::minimum), 0.0);
  EXPECT_EQ(ground->distance(*ground, Type::maximum), 4.0);
}

TEST(ApproxLocationTest, DistanceRange) {
  struct Case {
    const char* name;
    double horizontal1, vertical1, horizontal2, vertical2;
    std::optional<double> cap;
    double min;
    double max;
  };
  // With both vertical accuracies known, a location's radius is the root of the sum of squares: 4
  // and 3 give 5, so two locations give 10. The cap limits that combined radius, not its parts: 5
  // becomes 2, and the margin is 2 + 2 = 4. If either vertical accuracy is missing, only the
  // horizontal ones count, so 5 and 8 give 13 even beside a vertical 30. A negative horizontal
  // accuracy counts as 10, but zero is taken as exact, unlike in distance.
  const std::vector<Case> cases = {
      {"heights unknown", 5, -1, 8, -1, std::nullopt, chord - 13, chord + 13},
      {"capped", 5, -1, 8, -1, 3, chord - 6, chord + 6},
      {"cap above the accuracies", 5, -1, 8, -1, 100, chord - 13, chord + 13},
      {"heights known", 4, 3, 3, 4, std::nullopt, chord - 10, chord + 10},
      {"heights known, capped", 4, 3, 3, 4, 2, chord - 4, chord + 4},
      {"horizontal not available", -1, -1, -5, -1, std::nullopt, chord - 20, chord + 20},
      {"horizontal zero", 0, -1, 0, -1, std::nullopt, chord, chord},
      {"one vertical unknown", 5, 30, 8, -1, std::nullopt, chord - 13, chord + 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = location(0, 0, 0, c.horizontal1, c.vertical1);
    const auto b = location(0.001, 0, 0, c.horizontal2, c.vertical2);
    const ApproxNumber range = a->distanceRange(*b, c.cap);
    EXPECT_NEAR(range.value, chord, 1e-5);
    EXPECT_NEAR(range.min, c.min, 1e-5);
    EXPECT_NEAR(range.max, c.max, 1e-5);
  }
  const auto a = location(0, 0, 0, 5, -1);
  const auto b = location(0.001, 0, 0, 8, -1);
  EXPECT_NEAR(a->distanceRange(*b, std::nullopt).min, 98.19, 0.01);
  EXPECT_NEAR(a->distanceRange(*b, std::nullopt).max, 124.19, 0.01);
  EXPECT_NEAR(a->distanceRange(*b, 3).min, 105.19, 0.01);
  EXPECT_NEAR(a->distanceRange(*b, 3).max, 117.19, 0.01);
}

TEST(ApproxLocationTest, DistanceRangeUsesAltitudesOnlyWhenBothHeightsAreKnown) {
  const auto ground = location(48, 11, 0, 1, 1);
  EXPECT_NEAR(ground->distanceRange(*location(48, 11, 500, 1, 1), std::nullopt).value, 500, 1e-6);
  // A single missing vertical accuracy drops both altitudes from the calculation, so a difference
  // of 500 shrinks to 0.
  EXPECT_EQ(ground->distanceRange(*location(48, 11, 500, 1, -1), std::nullopt).value, 0.0);
  const ApproxNumber same = ground->distanceRange(*ground, std::nullopt);
  EXPECT_EQ(same.min, 0.0);
  // Each radius is the root of 1 + 1, and the two add up; the minimum would be negative and stops
  // at 0.
  EXPECT_NEAR(same.max, 2 * std::sqrt(2.0), 1e-12);
}

TEST(ApproxLocationTest, NearlyEqualWhenEveryFieldIsWithinStrictTolerance) {
  // All fields are zero so that the difference is exactly the change; with another base, rounding
  // could push 0.1 to either side of the limit.
  const auto base = location(0, 0, 0, 0, 0);
  using Field = double ApproxLocation::*;
  const std::vector<Field> fields = {&ApproxLocation::latitude, &ApproxLocation::longitude, &ApproxLocation::altitude,
                                     &ApproxLocation::horizontalAccuracy, &ApproxLocation::verticalAccuracy};
  for (std::size_t index = 0; index < fields.size(); ++index) {
    SCOPED_TRACE(index);
    // A difference of exactly 0.1 already fails, and NaN fails because a less-than comparison with
    // it is false.
    for (const double change : {0.09, -0.09, 0.1, -0.1, nan}) {
      const auto other = ApproxLocation::create(*base);
      other.get()->*fields[index] = change;
      EXPECT_EQ(base->isNearlyEqual(*other), std::abs(change) < 0.1) << change;
    }
  }
  const auto realistic = location(48.137, 11.575, 519, 5, 3);
  EXPECT_TRUE(realistic->isNearlyEqual(*realistic));
  EXPECT_FALSE(realistic->isNearlyEqual(*location(48.137, 11.575, 519, 5, 3.2)));
  EXPECT_FALSE(realistic->isNearlyEqual(Vector3d()));
}

TEST(ApproxLocationTest, EqualityIsExact) {
  const auto a = location(48.137, 11.575, 519, 5, 3);
  EXPECT_EQ(*a, *ApproxLocation::create(*a));
  EXPECT_FALSE(*a == *location(48.137, 11.575, 519, 5, 3.0000001));
  // NaN is unequal to itself, so a location holding one does not even equal itself.
  const auto undefined = location(nan, 0, 0, -1, -1);
  EXPECT_FALSE(*undefined == *undefined);
}

TEST(ApproxLocationTest, CopyIsIndependent) {
  const auto original = location(1, 2, 3, 4, 5);
  const auto copy = ApproxLocation::create(*original);
  copy->latitude = 10;
  EXPECT_EQ(original->latitude, 1);
}

TEST(ApproxLocationTest, JsonRoundTripAndRequiredKeys) {
  const auto original = location(48.137, -11.575, 519.5, -1, 3);
  const QJsonObject json = original->toJson();
  EXPECT_EQ(json, QJsonObject({{"latitude", 48.137},
                               {"longitude", -11.575},
                               {"altitude", 519.5},
                               {"horizontalAccuracy", -1.0},
                               {"verticalAccuracy", 3.0}}));
  EXPECT_EQ(*ApproxLocation::fromJson(json), *original);

  struct Case {
    const char* key;
    QJsonValue value;
    DecodingError::Kind kind;
  };
  // Undefined marks a key to be removed, since a missing key and a null value are different
  // errors. Neither a numeric string nor a boolean is converted to a number.
  const std::vector<Case> cases = {
      {"altitude", QJsonValue::Undefined, DecodingError::Kind::keyNotFound},
      {"horizontalAccuracy", QJsonValue::Null, DecodingError::Kind::valueNotFound},
      {"latitude", "48.137", DecodingError::Kind::typeMismatch},
      {"verticalAccuracy", true, DecodingError::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    QJsonObject damaged = json;
    if (c.value.isUndefined()) {
      damaged.remove(c.key);
    } else {
      damaged[c.key] = c.value;
    }
    try {
      ApproxLocation::fromJson(damaged, {"deviceLocation"});
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind);
    }
  }
}

QGeoPositionInfo positionInfo(const QGeoCoordinate& coordinate, std::optional<double> horizontalAccuracy,
                              std::optional<double> verticalAccuracy) {
  QGeoPositionInfo info(coordinate, QDateTime::currentDateTimeUtc());
  // The attribute is left unset for an absent accuracy, which differs from setting it to NaN; the
  // cases below cover both.
  if (horizontalAccuracy) info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, *horizontalAccuracy);
  if (verticalAccuracy) info.setAttribute(QGeoPositionInfo::VerticalAccuracy, *verticalAccuracy);
  return info;
}

TEST(ApproxLocationTest, PositionInfoMapsMissingValuesToNotAvailable) {
  struct Case {
    const char* name;
    QGeoPositionInfo info;
    LocationFix fix;
  };
  // Without an altitude the height becomes 0 and its accuracy -1, even though 6 was supplied, so
  // that distanceRange leaves the 0 out. A negative accuracy passes through unchanged.
  const std::vector<Case> cases = {
      {"complete", positionInfo({48.1, 11.5, 520}, 4, 6), {48.1, 11.5, 520, 4, 6}},
      {"no accuracies", positionInfo({48.1, 11.5, 520}, std::nullopt, std::nullopt), {48.1, 11.5, 520, -1, -1}},
      {"accuracies not a number", positionInfo({48.1, 11.5, 520}, nan, nan), {48.1, 11.5, 520, -1, -1}},
      {"no altitude", positionInfo({48.1, 11.5}, 4, 6), {48.1, 11.5, 0, 4, -1}},
      {"negative accuracy kept", positionInfo({48.1, 11.5, 520}, -3, 6), {48.1, 11.5, 520, -3, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fromFix = ApproxLocation::initFromLocation(LocationFix::fromPositionInfo(c.info));
    const auto expected = location(c.fix.latitude, c.fix.longitude, c.fix.altitude, c.fix.horizontalAccuracy,
                                   c.fix.verticalAccuracy);
    EXPECT_EQ(*fromFix, *expected);
  }
}

TEST(ApproxLocationTest, FixesWithoutAccuraciesGiveAFiniteRange) {
  const auto a = ApproxLocation::initFromLocation(
      LocationFix::fromPositionInfo(positionInfo({0, 0, 10}, std::nullopt, std::nullopt)));
  const auto b = ApproxLocation::initFromLocation(
      LocationFix::fromPositionInfo(positionInfo({0.001, 0, 30}, std::nullopt, std::nullopt)));
  // The altitudes 10 and 30 do not matter without vertical accuracies; each missing horizontal
  // accuracy adds 10 on either side of the chord.
  const ApproxNumber range = a->distanceRange(*b, std::nullopt);
  EXPECT_NEAR(range.min, chord - 20, 1e-5);
  EXPECT_NEAR(range.max, chord + 20, 1e-5);
}

}  // namespace

}  // namespace approx_location_test
