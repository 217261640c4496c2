// advanceSaverClock: the wall clock once, then monotonic steps.
#include "platform/common/saver_clock.h"

uint64_t advanceSaverClock(SaverClock* clock, uint64_t wallNs, uint64_t monotonicNs) {
  if (!clock->anchored) {
    clock->anchored = true;
    clock->readingNs = wallNs;
    clock->lastMonotonicNs = monotonicNs;
    return clock->readingNs;
  }
  // A monotonic clock does not run back; if one did, no time has passed.
  uint64_t step = monotonicNs > clock->lastMonotonicNs ? monotonicNs - clock->lastMonotonicNs : 0;
  if (step > kLongestClockStepNs) step = kShortenedClockStepNs;
  clock->lastMonotonicNs = monotonicNs;
  clock->readingNs += step;
  return clock->readingNs;
}
