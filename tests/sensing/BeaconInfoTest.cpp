/*
 * Checks how a raw reading becomes a distance estimate with bounds, and how merging two infos
 * settles signal strength, proximity and distance separately.
 */
#include "sensing/BeaconInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace beacon_info_test {

namespace {

using Proximity = BeaconInfo::Proximity;

TEST(BeaconInfoTest, DistanceRangesFromAQuarterToFourTimesTheEstimate) {
  BeaconReading reading;
  reading.rssi = -72;
  reading.proximity = Proximity::near;
  reading.accuracy = 2.0;
  // The bounds are 2.0 / 4 = 0.5 and 2.0 * 4 = 8.0, all exact in binary floating point.
  EXPECT_EQ(BeaconInfo::fromReading(reading), (BeaconInfo{-72, Proximity::near, ApproxNumber(2.0, 0.5, 8.0)}));
}

TEST(BeaconInfoTest, MergingKeepsTheStrongerSignalAndTheFarthestKnownClass) {
  struct Case {
    Proximity first;
    Proximity second;
    Proximity merged;
  };
  // Unknown gives way to a known class on either side and survives only when both are unknown.
  const std::vector<Case> cases = {
      {Proximity::unknown, Proximity::near, Proximity::near},
      {Proximity::far, Proximity::unknown, Proximity::far},
      {Proximity::immediate, Proximity::far, Proximity::far},
      {Proximity::near, Proximity::immediate, Proximity::near},
      {Proximity::unknown, Proximity::unknown, Proximity::unknown},
  };
  for (const auto& c : cases) {
    // Packs both enum values into one number, so a failure shows which pair caused it.
    SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
    const BeaconInfo first{-60, c.first, ApproxNumber(1, 1, 1)};
    const BeaconInfo second{-70, c.second, ApproxNumber(1, 1, 1)};
    // Merging in both orders proves the result doesn't depend on which info is the receiver.
    EXPECT_EQ(first.merged(second).proximity, c.merged);
    EXPECT_EQ(second.merged(first).proximity, c.merged);
    EXPECT_EQ(first.merged(second).rssi, -60);
    EXPECT_EQ(second.merged(first).rssi, -60);
  }
}

TEST(BeaconInfoTest, MergingTakesEachDistanceBoundOnItsOwn) {
  const BeaconInfo first{-60, Proximity::near, ApproxNumber(1.0, 0.5, 9.0)};
  const BeaconInfo second{-60, Proximity::near, ApproxNumber(2.0, 0.1, 8.0)};
  // The smaller number wins in each position, so the upper bound drops to 8.0 instead of widening
  // to 9.0.
  EXPECT_EQ(first.merged(second).approxDistance, ApproxNumber(1.0, 0.1, 8.0));
}

}  // namespace

}  // namespace beacon_info_test
