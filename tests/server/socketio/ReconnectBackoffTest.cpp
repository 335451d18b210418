/*
 * Checks the delays between reconnection attempts by passing in the random number, which makes
 * each result exact.
 */
#include "server/socketio/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace reconnect_backoff_test {

namespace {

using std::chrono::milliseconds;

TEST(ReconnectBackoffTest, DoublesFromTheBaseUpToTheMaximum) {
  ReconnectBackoff backoff(milliseconds(1000), milliseconds(5000), 0.5);
  // random 0.5 is the middle of the spread, so the plain doubling shows.
  const std::vector<milliseconds> expected{milliseconds(1000), milliseconds(2000), milliseconds(4000),
                                           milliseconds(5000), milliseconds(5000)};
  // The fourth delay would be 8000 ms and is cut to 5000.
  for (std::size_t attempt = 0; attempt < expected.size(); ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(backoff.nextDelay(0.5), expected[attempt]);
  }
  EXPECT_EQ(backoff.attempts(), 5);
}

TEST(ReconnectBackoffTest, SpreadsEachDelayByTheRandomisationFactor) {
  struct Case {
    double random;
    milliseconds first;
    milliseconds second;
  };
  // With a factor of 0.5 a delay is scaled by 1 + 0.5 x (2 x random - 1): 0.25 gives 1000 x 0.75 =
  // 750, and 0.999 gives 1000 x 1.499 = 1499.
  const std::vector<Case> cases{
      {0.0, milliseconds(500), milliseconds(1000)},
      {0.25, milliseconds(750), milliseconds(1500)},
      {0.999, milliseconds(1499), milliseconds(2998)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.random);
    ReconnectBackoff backoff(milliseconds(1000), milliseconds(5000), 0.5);
    EXPECT_EQ(backoff.nextDelay(c.random), c.first);
    EXPECT_EQ(backoff.nextDelay(c.random), c.second);
  }
}

TEST(ReconnectBackoffTest, NeverExceedsTheMaximumAndStartsOverAfterReset) {
  ReconnectBackoff backoff(milliseconds(1000), milliseconds(5000), 0.5);
  // The cap has to hold after the spread, as 5000 x 1.499 would be 7495 ms, and after far more
  // doublings than an integer can hold.
  for (int attempt = 0; attempt < 100; ++attempt) EXPECT_LE(backoff.nextDelay(0.999), milliseconds(5000));

  backoff.reset();

  EXPECT_EQ(backoff.attempts(), 0);
  EXPECT_EQ(backoff.nextDelay(0.5), milliseconds(1000));
}

}  // namespace

}  // namespace reconnect_backoff_test
