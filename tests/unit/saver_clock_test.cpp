// The continuous saver clock over scripted raw clocks: steady running reads
// the wall clock exactly; a wall clock that jumps, or a stall, does not
// break the run's time; a machine that is steadily slow keeps real time.
#include "platform/common/saver_clock.h"

#include <gtest/gtest.h>

#include <vector>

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
  SaverClock clock{false, 0, 0, 0};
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
        Step{"a late frame, four periods", 80 * 1000000ll, 80 * kMs, 80 * kMs},
        Step{"a stall of 81 ms", 81 * 1000000ll, 81 * kMs, 20 * kMs},
        Step{"a stall of 0.1 s", 100 * 1000000ll, 100 * kMs, 20 * kMs},
        Step{"a stall of 0.5 s", 500 * 1000000ll, 500 * kMs, 20 * kMs},
        Step{"a stall just under a second", 999 * 1000000ll, 999 * kMs, 20 * kMs},
        Step{"a stopped process, 90 s", 90ll * 1000000000ll, 90000 * kMs, 20 * kMs},
        Step{"monotonic faked forward an hour", 0, 3600000 * kMs, 20 * kMs}));

// Frames `periodsMs` apart (the list repeated), each read once at its start
// and then `readingsWithin` times 50 µs apart, as the swirls read it.
struct FrameRun {
  const char* what;
  std::vector<uint64_t> periodsMs;
  int frames;
  int readingsWithin;
  uint64_t lostMs;  // how much less than the monotonic clock the reading may move, at most
};

class SaverClockRuns : public testing::TestWithParam<FrameRun> {};

TEST_P(SaverClockRuns, KeepRealTime) {
  const FrameRun run = GetParam();
  SaverClock clock{false, 0, 0, 0};
  uint64_t monotonic = kMonotonicAtStart;
  uint64_t start = advanceSaverClock(&clock, kWallAtStart, monotonic);
  uint64_t reading = start;
  for (int frame = 0; frame < run.frames; ++frame) {
    monotonic += run.periodsMs[frame % run.periodsMs.size()] * kMs;
    for (int within = 0; within <= run.readingsWithin; ++within) {
      if (within > 0) monotonic += 50000;
      uint64_t next = advanceSaverClock(&clock, kWallAtStart, monotonic);
      ASSERT_GE(next, reading);
      reading = next;
    }
  }
  uint64_t real = monotonic - kMonotonicAtStart;
  EXPECT_LE(reading - start, real) << run.what;
  EXPECT_GE(reading - start + run.lostMs * kMs, real) << run.what;
}

INSTANTIATE_TEST_SUITE_P(
    UnevenFrames, SaverClockRuns,
    testing::Values(
        FrameRun{"steadily slow: 60 ms every frame", {60}, 200, 9, 0},
        FrameRun{"steadily slow from the start: 79 ms", {79}, 100, 9, 0},
        FrameRun{"jittering between 10 and 45 ms", {20, 10, 45, 15, 30, 20, 35}, 300, 9, 0},
        FrameRun{"60 Hz", {16, 17, 17}, 300, 9, 0},
        FrameRun{"alone, with no readings within frames", {20, 25, 60, 20}, 300, 0, 0},
        // Slowed for good (a throttled machine): a few frames are shortened
        // (each to the recent step), then real time again.
        FrameRun{"slowed for good to 300 ms", {20, 20, 20, 20, 20, 300, 300, 300, 300, 300, 300, 300,
                                          300, 300, 300, 300, 300, 300, 300, 300},
            20, 9, 300 + 300 + 300}));

// A stall after steady frames counts as one of them, whatever their pace.
TEST(SaverClock, AStallCountsAsOneRecentFrame) {
  struct Case {
    uint64_t periodMs, stallMs;
  };
  for (Case c : {Case{20, 200}, Case{20, 5000}, Case{60, 400}, Case{16, 100}}) {
    SCOPED_TRACE(testing::Message() << c.periodMs << " ms frames, then " << c.stallMs << " ms");
    SaverClock clock{false, 0, 0, 0};
    uint64_t monotonic = kMonotonicAtStart;
    advanceSaverClock(&clock, kWallAtStart, monotonic);
    uint64_t reading = 0;
    for (int frame = 0; frame < 50; ++frame) {
      monotonic += c.periodMs * kMs;
      reading = advanceSaverClock(&clock, kWallAtStart, monotonic);
      advanceSaverClock(&clock, kWallAtStart, monotonic + 100000);  // a swirl's reading
      monotonic += 100000;
    }
    monotonic += c.stallMs * kMs;
    uint64_t after = advanceSaverClock(&clock, kWallAtStart, monotonic);
    // One frame, give or take the swirl reading's share of it.
    EXPECT_NEAR(static_cast<double>(after - reading), static_cast<double>(c.periodMs * kMs),
                0.02 * c.periodMs * kMs)
        << "the stall counts as one frame";
  }
}

// Stalls a second apart are each shortened to a frame: one stall does not
// excuse the next.
TEST(SaverClock, StallsASecondApartAreEachShortened) {
  SaverClock clock{false, 0, 0, 0};
  uint64_t monotonic = kMonotonicAtStart;
  uint64_t reading = advanceSaverClock(&clock, kWallAtStart, monotonic);
  for (uint64_t stallMs : {150, 300, 500, 800, 100}) {
    for (int frame = 0; frame < 50; ++frame) {
      monotonic += 20 * kMs;
      reading = advanceSaverClock(&clock, kWallAtStart, monotonic);
    }
    monotonic += stallMs * kMs;
    EXPECT_EQ(advanceSaverClock(&clock, kWallAtStart, monotonic) - reading, 20 * kMs)
        << stallMs << " ms";
  }
}

TEST(SaverClock, ASteadyRunMatchesTheWallClockToTheMillisecond) {
  // Sub-millisecond phases differ between the two raw clocks; the readings
  // still truncate to the same milliseconds as the wall clock's own.
  SaverClock clock{false, 0, 0, 0};
  uint64_t wall = kWallAtStart, monotonic = kMonotonicAtStart + 777777;
  advanceSaverClock(&clock, wall, monotonic);
  for (uint64_t step : {19999999ull, 20000001ull, 1ull, 20500000ull, 79999999ull}) {
    wall += step;
    monotonic += step;
    EXPECT_EQ(advanceSaverClock(&clock, wall, monotonic) / kMs, wall / kMs);
  }
}

TEST(SaverClock, AMonotonicClockThatRunsBackCountsAsNoTime) {
  SaverClock clock{false, 0, 0, 0};
  advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart);
  EXPECT_EQ(advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart - 5 * kMs), kWallAtStart);
  EXPECT_EQ(advanceSaverClock(&clock, kWallAtStart, kMonotonicAtStart + 15 * kMs),
            kWallAtStart + 20 * kMs);
}

}  // namespace
