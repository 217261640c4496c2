// The saver's continuous clock on real hosts. The wall clock is read once,
// at the first reading of the process; every later reading adds the time a
// monotonic clock has run since, so a wall clock set back or forward, an NTP
// step or a suspend does not reach the swirls. A step longer than a second
// between two readings (a stopped process, a paused machine) counts as one
// timer period, so the smoke carries on where it was.
#pragma once

#include "shell/frame_period.h"

#include <cstdint>


constexpr uint64_t kLongestClockStepNs = 1000000000ull;  // one second
constexpr uint64_t kShortenedClockStepNs = kFramePeriodMs * 1000000ull;

struct SaverClock {
  bool anchored;
  uint64_t readingNs;        // the last reading, nanoseconds since 1970
  uint64_t lastMonotonicNs;  // the monotonic clock at that reading
};

/// The reading for raw clocks now: the wall clock on the first call, then the
/// previous reading plus the monotonic step (a long step shortened).
uint64_t advanceSaverClock(SaverClock* clock, uint64_t wallNs, uint64_t monotonicNs);
