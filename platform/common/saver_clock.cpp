// advanceSaverClock: the wall clock once, then monotonic steps, a stall
// shortened to the recent frame step.
#include "platform/common/saver_clock.h"

namespace {

// Faded by the time this step took, then raised to what was heard: a stall
// only doubles it, so a machine slowed for good is followed after a few
// shortened steps, while one stall does not excuse the next.
uint64_t nextRecentStep(uint64_t recent, uint64_t step, bool stall) {
  uint64_t fade = step >= kRecentStepFadeNs ? recent : recent * step / kRecentStepFadeNs;
  uint64_t faded = recent - fade;
  uint64_t heard = stall ? 2 * recent : step;
  if (heard > kLongestClockStepNs) heard = kLongestClockStepNs;
  return heard > faded ? heard : faded;
}

}  // namespace

uint64_t advanceSaverClock(SaverClock* clock, uint64_t wallNs, uint64_t monotonicNs) {
  if (!clock->anchored) {
    clock->anchored = true;
    clock->readingNs = wallNs;
    clock->lastMonotonicNs = monotonicNs;
    clock->recentStepNs = kFramePeriodNs;
    return clock->readingNs;
  }
  // A monotonic clock does not run back; if one did, no time has passed.
  uint64_t step = monotonicNs > clock->lastMonotonicNs ? monotonicNs - clock->lastMonotonicNs : 0;
  uint64_t recent = clock->recentStepNs ? clock->recentStepNs : kFramePeriodNs;
  bool stall = step > kLongestClockStepNs || step > kStallRatio * recent;
  clock->recentStepNs = nextRecentStep(recent, step, stall);
  clock->lastMonotonicNs = monotonicNs;
  clock->readingNs += stall ? recent : step;
  return clock->readingNs;
}
