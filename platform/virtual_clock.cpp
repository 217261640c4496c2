// readWallClock over the platform's real clock, or the virtual one when set.
#include "platform/virtual_clock.h"

#include "platform/os.h"

static bool clockIsVirtual = false;
static uint64_t virtualMilliseconds = 0;

void setVirtualClock(uint64_t millisecondsSince1970) {
  clockIsVirtual = true;
  virtualMilliseconds = millisecondsSince1970;
}

void useRealClock() { clockIsVirtual = false; }

WallClockReading readWallClock() {
  uint64_t ms = clockIsVirtual ? virtualMilliseconds : realClockMilliseconds();
  // The seconds are a 32-bit count, as the C runtime's clock gives them.
  return WallClockReading{static_cast<uint32_t>(ms / 1000u), static_cast<uint32_t>(ms % 1000u)};
}
