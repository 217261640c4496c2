// readWallClock on Windows: the C runtime's time of day, seconds and
// milliseconds from one reading, or the virtual clock when one is set.
#include "platform/os.h"
#include "platform/virtual_clock.h"

#include <sys/timeb.h>

static bool clockIsVirtual = false;
static uint64_t virtualMilliseconds = 0;

void setVirtualClock(uint64_t millisecondsSince1970) {
  clockIsVirtual = true;
  virtualMilliseconds = millisecondsSince1970;
}

void useRealClock() { clockIsVirtual = false; }

uint64_t realClockMilliseconds() {
  __timeb64 now;
  _ftime64(&now);
  return static_cast<uint64_t>(now.time) * 1000u + now.millitm;
}

WallClockReading readWallClock() {
  uint64_t ms = clockIsVirtual ? virtualMilliseconds : realClockMilliseconds();
  // The seconds are a 32-bit count, as the C runtime's clock gives them.
  return WallClockReading{static_cast<uint32_t>(ms / 1000u), static_cast<uint32_t>(ms % 1000u)};
}
