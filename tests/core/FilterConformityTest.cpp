/*
 * Pins down how two filter ratings, each an optional score with a count of filled criteria, are
 * combined, sorted and compared. An absent score plays different parts: beside a present score it
 * acts as 0 in the maximum, but it ranks as -1 in comparisons. Every case table feeds its pairs
 * through the operators and names the failing pair with describe().
 */
#include "core/FilterConformity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// gtest finds the printers of outside types beside them, so they stay outside the file's namespace.
static std::string describe(const FilterConformity& c) {
  // A score of 0.5 with count 3 reads "0.500000/3", and a missing score reads "absent/3".
  return (c.score ? std::to_string(*c.score) : std::string("absent")) + "/" + std::to_string(c.filledCriterias);
}

static void PrintTo(const FilterConformity& c, std::ostream* out) { *out << describe(c); }

namespace filter_conformity_test {

namespace {

TEST(FilterConformityTest, MaximumCombinesTwoRatings) {
  struct Case {
    FilterConformity a;
    FilterConformity b;
    FilterConformity expected;
  };
  // The result takes the larger score and, separately, the larger count: {0.5, 2} and {0.8, 1}
  // give {0.8, 2}. Beside an absent score, -2.0 is raised to 0.0, while two negative scores keep
  // the larger, -1.0. When both are absent the counts are dropped, so 3 and 5 give 0.
  const std::vector<Case> cases = {
      {{std::nullopt, 3}, {0.5, 1}, {0.5, 3}},
      {{std::nullopt, 3}, {std::nullopt, 5}, {std::nullopt, 0}},
      {{-2.0, 1}, {std::nullopt, 0}, {0.0, 1}},
      {{std::nullopt, 0}, {-2.0, 4}, {0.0, 4}},
      {{2.0, 0}, {std::nullopt, 1}, {2.0, 1}},
      {{0.5, 2}, {0.8, 1}, {0.8, 2}},
      {{0.8, 1}, {0.5, 2}, {0.8, 2}},
      {{-3.0, 0}, {-1.0, 0}, {-1.0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.a) + " max " + describe(c.b));
    EXPECT_EQ(FilterConformity::maximum(c.a, c.b), c.expected);
  }
  EXPECT_EQ(FilterConformity::maximum(FilterConformity::unrated, FilterConformity::unrated), FilterConformity::unrated);
}

TEST(FilterConformityTest, AscendingSortPutsUnratedFirst) {
  std::vector<FilterConformity> ratings = {FilterConformity::fullMatch, {0.5, 2}, FilterConformity::noMatch,
                                           FilterConformity::unrated};
  std::sort(ratings.begin(), ratings.end());
  const std::vector<FilterConformity> expected = {FilterConformity::unrated, FilterConformity::noMatch, {0.5, 2},
                                                  FilterConformity::fullMatch};
  EXPECT_EQ(ratings, expected);
}

TEST(FilterConformityTest, ComparesByScoreAloneWithAbsentAsMinusOne) {
  struct Case {
    FilterConformity a;
    FilterConformity b;
    bool less, lessOrEqual, greater, greaterOrEqual, equal;
  };
  // Order looks at the score alone, equality at the count too. So {0.5, 1} and {0.5, 3} are each
  // <= and >= the other and yet not equal, and so are an absent score and -1.0. A score of -2.0
  // ranks below an absent one.
  const std::vector<Case> cases = {
      {{0.5, 1}, {0.5, 3}, false, true, false, true, false},
      {{0.5, 1}, {0.5, 1}, false, true, false, true, true},
      {{std::nullopt, 0}, {0.0, 0}, true, true, false, false, false},
      {{std::nullopt, 2}, {std::nullopt, 2}, false, true, false, true, true},
      {{std::nullopt, 0}, {-1.0, 0}, false, true, false, true, false},
      {{-2.0, 0}, {std::nullopt, 0}, true, true, false, false, false},
      {{1.0, 0}, {0.5, 9}, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.a) + " vs " + describe(c.b));
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a <= c.b, c.lessOrEqual);
    EXPECT_EQ(c.a > c.b, c.greater);
    EXPECT_EQ(c.a >= c.b, c.greaterOrEqual);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

}  // namespace

}  // namespace filter_conformity_test
