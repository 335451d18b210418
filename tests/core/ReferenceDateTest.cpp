#include "core/ReferenceDate.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace reference_date_test {

// A date is either refused or comes back unchanged through the number that files hold; no number may
// silently turn into some other date.
TEST(ReferenceDateTest, NumbersBecomeDatesThatSurviveTheTripOrNone) {
  struct Case {
    double seconds;
    bool isDate;
  };
  const std::vector<Case> cases{
      {0, true},
      {737719200.125, true},
      {-63114076800, true},  // year 0, the earliest date other platforms write for "long ago"
      {63113904000, true},   // year 4001, their "far in the future"
      {1e12, true},
      {-1e12, true},
      {999999999999.875, true},
      {1e12 + 1, false},
      {1e16, false},
      {-1e16, false},
      {1e308, false},
      {-1e308, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const auto date = ReferenceDate::dateFromSecondsSinceReferenceDate(c.seconds);
    ASSERT_EQ(date.has_value(), c.isDate);
    if (!date) continue;
    EXPECT_TRUE(date->isValid());
    EXPECT_EQ(ReferenceDate::secondsSinceReferenceDate(*date), c.seconds);
  }
}

}  // namespace reference_date_test
