// The real clocks on Windows: the system time of day, and the unbiased
// interrupt time, which leaves out sleep and hibernation. Both count 100 ns.
#include "platform/common/real_clocks.h"

#include <windows.h>

// 100 ns intervals from 1601 to 1970.
static const uint64_t kFiletimeAt1970 = 116444736000000000ull;

uint64_t realClockNanoseconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - kFiletimeAt1970) * 100u;
}

uint64_t monotonicClockNanoseconds() {
  ULONGLONG ticks = 0;
  QueryUnbiasedInterruptTime(&ticks);
  return static_cast<uint64_t>(ticks) * 100u;
}
