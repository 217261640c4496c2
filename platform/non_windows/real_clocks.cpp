// The real clocks of the hosts without Windows.
#include "platform/common/real_clocks.h"

#include <ctime>

static uint64_t nanoseconds(clockid_t id) {
  timespec now;
  clock_gettime(id, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t realClockNanoseconds() { return nanoseconds(CLOCK_REALTIME); }

// CLOCK_MONOTONIC ignores changes of the wall clock and stops in suspend.
uint64_t monotonicClockNanoseconds() { return nanoseconds(CLOCK_MONOTONIC); }
