// Each platform's own clocks, in nanoseconds: every platform defines these
// (real_clocks.cpp in its folder), and the saver's clock reads them.
#pragma once

#include <cstdint>

/// The wall clock, since 1970.
uint64_t realClockNanoseconds();
/// A clock that changes of the wall clock do not move and that stands still
/// while the machine sleeps.
uint64_t monotonicClockNanoseconds();
