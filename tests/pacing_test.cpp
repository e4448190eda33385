// The deadline rule of real-time delays: a delay that follows the previous one closely counts
// from that one's deadline, so a paced loop keeps exact time; otherwise from its own start.
#include "platform/common/pacing.h"

#include <gtest/gtest.h>

#include <chrono>

namespace loftan {
namespace {

TEST(Pacing, CarriesOnlyWorkThatFollowsTheLastDeadlineClosely) {
  struct Case {
    const char* what;
    double last_deadline, start, length, deadline;
  };
  const Case cases[] = {
      {"right on the deadline", 1000, 1000, 25, 1025},
      {"a step's drawing later", 1000, 1003.5, 25, 1025},
      {"the longest carry", 1000, 1010, 25, 1035 - 10},
      {"just past the longest carry", 1000, 1010.5, 25, 1035.5},
      {"long after, as at a new prompt", 1000, 5000, 123, 5123},
      {"a clock that went back", 1000, 990, 25, 1015},
      {"the first delay of a run", -1.0e300, 3, 25, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(pacing::DelayDeadline(c.last_deadline, c.start, c.length), c.deadline);
  }
}

TEST(Pacing, KeepsAPacedLoopOnExactTimeWithAChronoClock) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // The backends start with no delay behind them: a last deadline at the clock's epoch.
  const Clock::time_point begin = Clock::time_point{} + std::chrono::hours(1);
  Clock::time_point deadline{};
  // Each step draws for 2 ms, then waits 25 ms: 210 steps end 5.25 s after the first start.
  for (int step = 0; step < 210; ++step) {
    const Clock::time_point start = step == 0 ? begin : deadline + milliseconds(2);
    deadline = pacing::DelayDeadline(deadline, start, milliseconds(25));
  }
  EXPECT_EQ(deadline - begin, milliseconds(5250));
}

}  // namespace
}  // namespace loftan
