#include "ui/components/DragSheetState.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace drag_sheet_state_test {

namespace {

using Size = DragSheetState::Size;

DragSheetState constant(double points) { return DragSheetState(Size::constant(points)); }
DragSheetState multiplier(double share) { return DragSheetState(Size::multiplier(share)); }
DragSheetState combined(double share, double points) { return DragSheetState(Size::combined(share, points)); }

std::vector<double> heights(const std::vector<DragSheetState>& states, double screen) {
  std::vector<double> result;
  for (const auto& state : states) result.push_back(state.height(screen));
  return result;
}

}  // namespace

TEST(DragSheetStateTest, HeightsFollowTheScreen) {
  EXPECT_DOUBLE_EQ(constant(90).height(800), 90);
  EXPECT_DOUBLE_EQ(multiplier(0.5).height(800), 400);
  EXPECT_DOUBLE_EQ(combined(1, -60).height(800), 740);
  EXPECT_DOUBLE_EQ(combined(1, -60).height(640), 580);
}

TEST(DragSheetStateTest, SizesAreEqualWithinTheToleranceAndOnlyOfOneKind) {
  struct Case {
    DragSheetState a;
    DragSheetState b;
    bool equal;
  };
  const std::vector<Case> cases{
      {constant(100), constant(100.000005), true},
      {constant(100), constant(100.00002), false},
      {multiplier(0.5), multiplier(0.500001), true},
      {multiplier(0.5), multiplier(0.5001), false},
      {multiplier(0.5), constant(0.5), false},
      {constant(400), multiplier(0.5), false},  // the same height on an 800-point screen
      {combined(1, -60), combined(1.000001, -60.000001), true},
      {combined(1, -60), combined(1, -60.1), false},
      {combined(1, -60), combined(1.1, -60), false},
      {combined(0, 90), constant(90), false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.a == test.b, test.equal) << test.a.height(800) << " " << test.b.height(800);
  }
}

TEST(DragSheetStateTest, EqualStatesHashAlikeSoASetHoldsOneOfThem) {
  const std::unordered_set<DragSheetState, DragSheetState::Hash> states{multiplier(0.9999995), multiplier(1.0000004),
                                                                        constant(10), constant(10.000001)};
  EXPECT_EQ(states.size(), 2u);
}

TEST(DragSheetStateTest, SortingPutsTheLowestFirstAndKeepsTheOrderOfEqualHeights) {
  const auto sorted = DragSheetState::sorted({multiplier(0.5), constant(90), constant(0)}, 640);
  EXPECT_EQ(heights(sorted, 640), (std::vector<double>{0, 90, 320}));
  const auto ties = DragSheetState::sorted({multiplier(0.5), constant(320), constant(0)}, 640);
  EXPECT_EQ(ties[1], multiplier(0.5));
  EXPECT_EQ(ties[2], constant(320));
}

TEST(DragSheetStateTest, TheNeighbourLiesInTheDirectionOfTheMove) {
  const std::vector<DragSheetState> states{constant(0), constant(400), constant(750)};
  struct Case {
    bool growing;
    double height;
    std::optional<double> expected;
  };
  const std::vector<Case> cases{
      {true, 500, 750},
      {false, 500, 400},
      {true, 800, std::nullopt},
      {false, -1, std::nullopt},
      {true, 400, 400},
      {false, 400, 400},
      {true, 1, 400},
      {false, 749, 400},
      {true, 0, 0},
      {false, 1000, 750},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << (test.growing ? "up from " : "down from ") << test.height);
    const auto found = DragSheetState::nextState(test.growing, states, test.height, 800);
    ASSERT_EQ(found.has_value(), test.expected.has_value());
    if (found) {
      EXPECT_DOUBLE_EQ(found->height(800), *test.expected);
    }
  }
  EXPECT_EQ(DragSheetState::nextState(true, {}, 0, 800), std::nullopt);
}

TEST(DragSheetStateTest, TheDefaultStatesAscendWithinTheScreen) {
  const auto& states = DragSheetState::defaultStates();
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states.front(), DragSheetState::defaultState());
  EXPECT_EQ(states[2], multiplier(0.25));
  EXPECT_EQ(heights(states, 640), heights(DragSheetState::sorted(states, 640), 640));
  EXPECT_LE(states.back().height(640), 640);
}

TEST(DragSheetStateTest, TheLargestSizeSplitsTheTallestStateForTheContent) {
  struct Case {
    std::vector<DragSheetState> states;
    DragSheetState tallest;
    double multiplier;
    double constant;
  };
  const std::vector<Case> cases{
      {{}, DragSheetState::defaultState(), 0, -35},
      {{constant(100), multiplier(0.5)}, multiplier(0.5), 0.5, -35},
      {{combined(1, -60), constant(200)}, combined(1, -60), 1, -95},
      {{constant(500), multiplier(0.25)}, constant(500), 0, 465},
      {{multiplier(0.5), constant(400)}, multiplier(0.5), 0.5, -35},  // equally tall: the first wins
  };
  for (const Case& test : cases) {
    const auto largest = DragSheetState::largestSize(test.states, 35, 800);
    EXPECT_EQ(largest.handleHeight, 35);
    EXPECT_EQ(largest.state, test.tallest);
    EXPECT_DOUBLE_EQ(largest.multiplier, test.multiplier);
    EXPECT_DOUBLE_EQ(largest.constant, test.constant);
  }
}

}  // namespace drag_sheet_state_test
