/*
 * Feeds MatchFilter hand-made neighbour lists and ratios to pin the limits at which its answers
 * change. The tests follow a match through the filter: neighbours become kept and perhaps counted
 * matches, the kept ones decide how many point pairs are used, and the count becomes a quality
 * that is accepted or not. The calls get all they need as arguments, so the tests share no state
 * and can run in any order.
 */
#include "sensing/recognition/MatchFilter.h"

#include <gtest/gtest.h>

namespace match_filter_test {

namespace {

constexpr int thisModel = 1;
constexpr int otherModel = 0;

std::vector<cv::KeyPoint> keyPointsWithAngle(float angle, std::size_t count) {
  return std::vector<cv::KeyPoint>(count, cv::KeyPoint(0.0f, 0.0f, 1.0f, angle));
}

TEST(MatchFilterTest, KeepsAndCountsOneFrameDescriptorByItsNeighbours) {
  struct Case {
    const char* name;
    MatchFilter::Neighbours neighbours;
    float frameAngle;
    float modelAngle;
    bool kept;
    bool counted;
  };
  // A neighbour is {model, keypoint index, distance}. The ratios come out round because 0.01 is
  // added to both distances: 69.99 and 99.99 give 70 / 100 = 0.7, no longer kept; 59.99 gives 0.6,
  // kept but no longer counted; 59.9 gives 0.5991, kept and counted. 80 and 81 give about 0.99 and
  // fail, however near they are.
  const std::vector<Case> cases{
      {"no neighbour", {}, 10, 10, false, false},
      {"single neighbour at distance 85", {{thisModel, 0, 85.0}}, 10, 10, true, true},
      {"single neighbour at distance 85.5", {{thisModel, 0, 85.5}}, 10, 10, false, false},
      {"nearest neighbour in another model", {{otherModel, 0, 10.0}, {thisModel, 1, 50.0}}, 10, 10, false, false},
      {"angles exactly 30 degrees apart", {{thisModel, 0, 10.0}}, 40, 10, true, true},
      {"angles 30.5 degrees apart", {{thisModel, 0, 10.0}}, 40.5, 10, false, false},
      {"angles 350 and 10 differ by 20", {{thisModel, 0, 10.0}}, 350, 10, true, true},
      {"angles 10 and 350 differ by 20", {{thisModel, 0, 10.0}}, 10, 350, true, true},
      {"angles 10 and 320 differ by 50", {{thisModel, 0, 10.0}}, 10, 320, false, false},
      {"ratio exactly 0.7", {{thisModel, 0, 69.99}, {thisModel, 1, 99.99}}, 10, 10, false, false},
      {"ratio exactly 0.6", {{thisModel, 0, 59.99}, {thisModel, 1, 99.99}}, 10, 10, true, false},
      {"ratio just under 0.6", {{thisModel, 0, 59.9}, {thisModel, 1, 99.99}}, 10, 10, true, true},
      {"second neighbour in another model", {{thisModel, 0, 69.99}, {otherModel, 4, 99.99}}, 10, 10, false, false},
      {"both neighbours within distance 85 but too alike",
       {{thisModel, 0, 80.0}, {thisModel, 1, 81.0}},
       10,
       10,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two model keypoints, as the lists name indices 0 and 1 of this model. Index 4 belongs to the
    // other model, which still supplies the second distance of the ratio.
    const auto result = MatchFilter::filter({c.neighbours}, thisModel, keyPointsWithAngle(c.frameAngle, 1),
                                            keyPointsWithAngle(c.modelAngle, 2));
    ASSERT_EQ(result.keptMatches.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(result.countedMatches, c.counted ? 1 : 0);
  }
}

TEST(MatchFilterTest, HoldsKeptMatchesInAscendingRatioWithTiesInFrameOrder) {
  // Frame descriptors 0 and 4 tie at 0.5 while their model keypoints are 7 and 6, so breaking the
  // tie by model keypoint would swap them.
  const std::vector<MatchFilter::Neighbours> neighbours{
      {{thisModel, 7, 49.99}, {thisModel, 1, 99.99}},  // 0.5
      {{thisModel, 3, 10.0}},                          // 0
      {{otherModel, 2, 10.0}},
      {{thisModel, 5, 19.99}, {otherModel, 0, 99.99}},  // 0.2
      {{thisModel, 6, 49.99}, {thisModel, 0, 99.99}},   // 0.5
      {{thisModel, 2, 64.99}, {thisModel, 0, 99.99}},   // 0.65
  };
  const auto result = MatchFilter::filter(neighbours, thisModel, keyPointsWithAngle(0, 6), keyPointsWithAngle(0, 8));

  std::vector<std::pair<int, int>> order;
  for (const auto& match : result.keptMatches) order.emplace_back(match.queryIndex, match.trainIndex);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 3}, {3, 5}, {0, 7}, {4, 6}, {5, 2}}));
  EXPECT_DOUBLE_EQ(result.keptMatches[0].ratio, 0.0);
  EXPECT_DOUBLE_EQ(result.keptMatches[1].ratio, 0.2);
  // The match at 0.65 is kept but not counted, which leaves four of the five.
  EXPECT_EQ(result.countedMatches, 4);
}

TEST(MatchFilterTest, PointPairsTakeEveryRatioUpToHalfThenStopAtFour) {
  struct Case {
    std::vector<double> ratios;
    std::size_t pairs;
  };
  // A match above 0.5 is still taken before the count stops: five ratios up to 0.45 and then 0.6
  // give 6. A ratio of exactly 0.5 does not stop it, or the fourth list would give 4.
  const std::vector<Case> cases{
      {{0.1, 0.2, 0.3, 0.55, 0.6, 0.65}, 4},
      {{0.1, 0.55, 0.6, 0.65, 0.66}, 4},
      {{0.1, 0.2, 0.3, 0.4, 0.45, 0.6}, 6},
      {{0.1, 0.2, 0.5, 0.5, 0.5, 0.6}, 6},
      {{0.6, 0.61, 0.62, 0.63, 0.64}, 4},
      {{0.1, 0.55, 0.6}, 3},
      {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ratios));
    std::vector<MatchFilter::KeptMatch> kept;
    for (double ratio : c.ratios) kept.push_back({0, 0, ratio});
    EXPECT_EQ(MatchFilter::pointPairCount(kept), c.pairs);
  }
}

TEST(MatchFilterTest, QualityIsTheRootOfTheCountedShareAndAcceptanceNeedsAQuarter) {
  EXPECT_DOUBLE_EQ(MatchFilter::quality(25, 100), 0.5);
  EXPECT_DOUBLE_EQ(MatchFilter::quality(0, 100), 0.0);
  // More counted matches than the total are capped at 1 instead of giving the root of 1.5.
  EXPECT_DOUBLE_EQ(MatchFilter::quality(150, 100), 1.0);

  struct Case {
    double quality;
    double factor;
    bool accepted;
  };
  // The product of quality and factor must reach 0.25, the limit included: 0.25 x 1.0 passes,
  // while a factor of 0 refuses even a perfect quality.
  const std::vector<Case> cases{
      {0.5, MatchFilter::defaultAcceptanceFactor, true},
      {0.49, MatchFilter::defaultAcceptanceFactor, false},
      {0.25, 1.0, true},
      {1.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quality << " x " << c.factor);
    EXPECT_EQ(MatchFilter::isAccepted(c.quality, c.factor), c.accepted);
  }
}

}  // namespace

}  // namespace match_filter_test
