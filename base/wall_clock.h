// The time of day as the saver reads it. Each host supplies readWallClock:
// the real clocks, or a virtual one that makes runs reproducible.
#pragma once

#include <cstdint>

/// One reading of the saver's clock. The seconds do not wrap during a run;
/// the seed takes them as the 32-bit count the C runtime's clock gives.
struct WallClockReading {
  uint64_t seconds;       // whole seconds since 1 January 1970 UTC
  uint32_t milliseconds;  // 0..999
};

/// Reads the time of day once; both parts come from the same reading.
WallClockReading readWallClock();
