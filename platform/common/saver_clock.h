// The saver's continuous clock on real hosts. The wall clock is read once,
// at the first reading of the process; every later reading adds the time a
// monotonic clock has run since, so a wall clock set back or forward, an NTP
// step or a suspend does not reach the swirls. A stall (a step longer than a
// second, or more than four times the recent frame step) counts as one
// recent step, so the smoke neither jumps nor flashes when it goes on.
#pragma once

#include "shell/frame_period.h"

#include <cstdint>

constexpr uint64_t kLongestClockStepNs = 1000000000ull;  // one second
constexpr uint64_t kFramePeriodNs = kFramePeriodMs * 1000000ull;
/// A step more than this many times the recent step is a stall.
constexpr uint64_t kStallRatio = 4;
/// The recent step fades by an eighth per frame period that passes.
constexpr uint64_t kRecentStepFadeNs = 8 * kFramePeriodNs;

struct SaverClock {
  bool anchored;
  uint64_t readingNs;        // the last reading, nanoseconds since 1970
  uint64_t lastMonotonicNs;  // the monotonic clock at that reading
  // The longest recent step, fading with the time that passes (readings
  // within one frame are nearly 0 apart and change nothing); 0 until the
  // first step, which then counts as one frame period.
  uint64_t recentStepNs;
};

/// The reading for raw clocks now: the wall clock on the first call, then the
/// previous reading plus the monotonic step (a stall shortened).
uint64_t advanceSaverClock(SaverClock* clock, uint64_t wallNs, uint64_t monotonicNs);
