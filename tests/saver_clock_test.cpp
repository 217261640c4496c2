// The continuous saver clock over scripted raw clocks: steady running reads
// the wall clock exactly; a wall clock that jumps, or a long pause, does not
// break the run's time.
#include "platform/common/saver_clock.h"

#include <gtest/gtest.h>

namespace {

const uint64_t kMs = 1000000ull;
const uint64_t kWallAtStart = 1700000000123456789ull;  // ns since 1970
const uint64_t kMonotonicAtStart = 5000000000123ull;

struct Step {
  const char* what;
  int64_t wallStepNs;        // how the raw wall clock moves
  uint64_t monotonicStepNs;  // how the monotonic clock moves
  uint64_t readingStepNs;    // how the saver's reading must move
};

class SaverClockSteps : public testing::TestWithParam<Step> {};

TEST_P(SaverClockSteps, ReadingFollowsTheMonotonicClock) {
  const Step step = GetParam();
  SaverClock clock{false, 0, 0};
  uint64_t wall = kWallAtStart, monotonic = kMonotonicAtStart;
  EXPECT_EQ(advanceSaverClock(&clock, wall, monotonic), kWallAtStart) << "anchored on the wall";
  // Steady 20 ms frames first, then the step under test, then steady again.
  for (int frame = 1; frame <= 5; ++frame) {
    wall += 20 * kMs;
    monotonic += 20 * kMs;
    ASSERT_EQ(advanceSaverClock(&clock, wall, monotonic), wall) << "steady frames read the wall";
  }
  uint64_t before = wall;
  wall += static_cast<uint64_t>(step.wallStepNs);
  monotonic += step.monotonicStepNs;
  EXPECT_EQ(advanceSaverClock(&clock, wall, monotonic), before + step.readingStepNs) << step.what;
  for (int frame = 1; frame <= 3; ++frame) {
    wall += 20 * kMs;
    monotonic += 20 * kMs;
    EXPECT_EQ(advanceSaverClock(&clock, wall, monotonic),
              before + step.readingStepNs + frame * 20 * kMs)
        << step.what << ": frames after it step on evenly";
  }
}

INSTANTIATE_TEST_SUITE_P(
    RawClocks, SaverClockSteps,
    testing::Values(
        Step{"a steady frame", 20 * 1000000ll, 20 * kMs, 20 * kMs},
        Step{"wall set back an hour", -3600ll * 1000000000ll + 20000000ll, 20 * kMs, 20 * kMs},
        Step{"wall set forward a day", 86400ll * 1000000000ll, 20 * kMs, 20 * kMs},
        Step{"wall set past 2106", 5000000000ll * 1000000000ll, 20 * kMs, 20 * kMs},
        Step{"wall frozen", 0, 20 * kMs, 20 * kMs},
        Step{"a late frame under a second", 999 * 1000000ll, 999 * kMs, 999 * kMs},
        Step{"exactly one second", 1000 * 1000000ll, 1000 * kMs, 1000 * kMs},
        Step{"a stopped process, 90 s", 90ll * 1000000000ll, 90000 * kMs, 20 * kMs},
        Step{"monotonic faked forward an hour", 0, 3600000 * kMs, 20 * kMs}));

TEST(SaverClock, ASteadyRunMatchesTheWallClockToTheMillisecond) {
  // Sub-millisecond phases differ between the two raw clocks; the readings
  // still truncate to the same milliseconds as the wall clock's own.
  SaverClock clock{false, 0, 0};
  uint64_t wall = kWallAtStart, monotonic = kMonotonicAtStart + 777777;
  advanceSaverClock(&clock, wall, monotonic);
  for (uint64_t step : {19999999ull, 20000001ull, 1ull, 20500000ull, 999999999ull}) {
    wall += step;
    monotonic += step;
    EXPECT_EQ(advanceSaverClock(&clock, wall, monotonic) / kMs, wall / kMs);
  }
}

TEST(SaverClock, AMonotonicClockThatRunsBackCountsAsNoTime) {
  SaverClock clock{false, 0, 0};
  advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart);
  EXPECT_EQ(advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart - 5 * kMs), kWallAtStart);
  EXPECT_EQ(advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart + 15 * kMs),
            kWallAtStart + 20 * kMs);
}

}  // namespace
