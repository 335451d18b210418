/*
 * Feeds timed vertical positions to a new tracker per table row and compares the vertical
 * velocity, which comes out per second from times in milliseconds.
 */
#include "platform/ui/VelocityTracker.h"

#include <gtest/gtest.h>

namespace velocity_tracker_test {

TEST(VelocityTrackerTest, TheVelocityIsTheRecentMoveOverItsTime) {
  struct Case {
    const char* name;
    std::vector<std::pair<qint64, double>> samples;
    double velocity;
  };
  // Falling from 100 to 80 in 20 ms gives -1000; a zero time span counts as one millisecond, so 3
  // becomes 3000.
  const std::vector<Case> cases{
      {"none", {}, 0},
      {"one sample", {{0, 10}}, 0},
      {"steady upward", {{0, 100}, {10, 90}, {20, 80}}, -1000},
      {"moves older than the window drop out", {{0, 0}, {500, 0}, {510, 5}, {520, 10}}, 500},
      {"two moves in one millisecond", {{7, 0}, {7, 3}}, 3000},
      {"a stop at the end", {{0, 0}, {50, 50}, {200, 50}}, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    VelocityTracker tracker;
    for (const auto& [time, y] : test.samples) tracker.addSample(time, QPointF(0, y));
    EXPECT_DOUBLE_EQ(tracker.velocity().y(), test.velocity);
  }
}

}  // namespace velocity_tracker_test
