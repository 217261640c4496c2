// readWallClock over the continuous saver clock, or the virtual one when set.
#include "platform/common/virtual_clock.h"

#include "base/wall_clock.h"
#include "platform/common/real_clocks.h"
#include "platform/common/saver_clock.h"
#include "platform/common/shared_state.h"

void setVirtualClock(uint64_t millisecondsSince1970) {
  sharedState.clockIsVirtual = true;
  sharedState.virtualMilliseconds = millisecondsSince1970;
}

// processClock does not advance while the clock is virtual, so the next real reading takes the
// whole gap as one step, which is shortened if it counts as a stall.
void useRealClock() { sharedState.clockIsVirtual = false; }

// Bypasses processClock, so asking does not use up a step of the saver's clock.
uint64_t realClockMilliseconds() { return realClockNanoseconds() / 1000000u; }

WallClockReading readWallClock() {
  uint64_t ms = sharedState.clockIsVirtual
                    ? sharedState.virtualMilliseconds
                    : advanceSaverClock(&sharedState.processClock, realClockNanoseconds(),
                                        monotonicClockNanoseconds()) / 1000000u;
  // Both parts are cut from one count: 1234567 ms gives 1234 seconds and 567 milliseconds.
  return WallClockReading{ms / 1000u, static_cast<uint32_t>(ms % 1000u)};
}
