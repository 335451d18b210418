/*
 * Pins down how numbers with a range are compared and how they are read from and written to JSON.
 * There are three comparisons: within a tolerance, exact, and one for optional values that uses
 * the tolerance when both are present. The JSON tests check that a written number reads back
 * equal, and that bad input throws an error naming the place and the kind of problem.
 */
#include "core/ApproxNumber.h"
#include "core/DecodingError.h"
#include "core/Vector3d.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace approx_number_test {

namespace {

// The arguments are value, min and max, in this order.
const ApproxNumber reference(1.0, 0.5, 1.5);

TEST(ApproxNumberTest, NearlyEqualWhenEveryFieldIsWithinStrictTolerance) {
  struct Case {
    ApproxNumber other;
    bool nearlyEqual;
  };
  // Each row moves a single field, as one field too far off is enough to fail: 0.009 passes, 0.01
  // does not.
  const std::vector<Case> cases = {
      {{1.0, 0.5, 1.5}, true},   {{1.009, 0.5, 1.5}, true}, {{1.01, 0.5, 1.5}, false},
      {{0.991, 0.5, 1.5}, true}, {{0.99, 0.5, 1.5}, false}, {{1.0, 0.49, 1.5}, false},
      {{1.0, 0.5, 1.509}, true}, {{1.0, 0.5, 1.51}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other.value << " " << c.other.min << " " << c.other.max);
    EXPECT_EQ(reference.isNearlyEqual(c.other), c.nearlyEqual);
    // The answer must not depend on which side asks.
    EXPECT_EQ(c.other.isNearlyEqual(reference), c.nearlyEqual);
  }
  // Here the difference is exactly the double 0.01, so this line tells "less than" from "at most".
  // In the rows above, rounding makes 1.01 - 1.0 slightly larger than 0.01, and they would fail
  // either way.
  EXPECT_FALSE(ApproxNumber(0.0, 0.0, 0.0).isNearlyEqual(ApproxNumber(0.01, 0.0, 0.0)));
}

TEST(ApproxNumberTest, IsNeverNearlyEqualToAnotherKindOfValue) {
  EXPECT_FALSE(ApproxNumber(0.0, 0.0, 0.0).isNearlyEqual(Vector3d()));
}

TEST(ApproxNumberTest, EqualityIsExact) {
  EXPECT_EQ(reference, ApproxNumber(1.0, 0.5, 1.5));
  EXPECT_NE(reference, ApproxNumber(1.009, 0.5, 1.5));
  // Well within the tolerance, yet not equal.
  EXPECT_NE(reference, ApproxNumber(1.0, 0.5, 1.50001));
}

TEST(ApproxNumberTest, SynchronizableEqualHandlesAbsentValues) {
  struct Case {
    std::optional<ApproxNumber> a;
    std::optional<ApproxNumber> b;
    bool equal;
  };
  // Two absent values match and an absent one never matches a present one. With both present the
  // tolerance decides, so 1.009 against 1.0 counts as equal although == would refuse it.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true},
      {reference, std::nullopt, false},
      {std::nullopt, reference, false},
      {reference, ApproxNumber(1.009, 0.5, 1.5), true},
      {reference, ApproxNumber(1.01, 0.5, 1.5), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(synchronizableEqual(cases[i].a, cases[i].b), cases[i].equal);
  }
}

TEST(ApproxNumberTest, JsonRoundTrip) {
  const ApproxNumber number(2.25, -1.0, 1e9);
  const QJsonObject json = number.toJson();
  EXPECT_EQ(json, QJsonObject({{"value", 2.25}, {"min", -1.0}, {"max", 1e9}}));
  EXPECT_EQ(ApproxNumber::fromJson(json), number);
}

TEST(ApproxNumberTest, DecodingFailsOnMissingOrWrongValues) {
  struct Case {
    QJsonObject json;
    DecodingError::Kind kind;
    QString name;
    QStringList codingPath;
  };
  const QStringList at = {"distance"};
  // A missing key is reported by its name with the path of the enclosing object: no "max" gives
  // "max" at {"distance"}. A null or a wrong type is reported with the expected type, and the path
  // then includes the key: "0.5" as text gives "Double" at {"distance", "min"}. The empty object
  // names "value", the first of the three to be missed.
  const std::vector<Case> cases = {
      {{{"value", 1.0}, {"min", 0.5}}, DecodingError::Kind::keyNotFound, "max", at},
      {{}, DecodingError::Kind::keyNotFound, "value", at},
      {{{"value", 1.0}, {"min", "0.5"}, {"max", 2.0}}, DecodingError::Kind::typeMismatch, "Double",
       {"distance", "min"}},
      {{{"value", QJsonValue()}, {"min", 0.5}, {"max", 2.0}}, DecodingError::Kind::valueNotFound, "Double",
       {"distance", "value"}},
      {{{"value", 1.0}, {"min", 0.5}, {"max", QJsonArray()}}, DecodingError::Kind::typeMismatch, "Double",
       {"distance", "max"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QJsonDocument(c.json).toJson(QJsonDocument::Compact).toStdString());
    try {
      ApproxNumber::fromJson(c.json, at);
      // Reached only when nothing was thrown; without this line, a decoder that accepts everything
      // would pass.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.name(), c.name);
      EXPECT_EQ(error.codingPath(), c.codingPath);
      EXPECT_FALSE(error.description().isEmpty());
    }
  }
}

}  // namespace

}  // namespace approx_number_test
