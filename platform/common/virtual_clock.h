// The host's hold on time: a virtual wall clock makes runs reproducible
// (the headless host, and the tests on both builds). Otherwise readings come
// from the continuous saver clock over the platform's real clocks.
#pragma once

#include <cstdint>

/// Every clock reading returns this instant (milliseconds since 1970).
void setVirtualClock(uint64_t millisecondsSince1970);
/// Back to the real clocks.
void useRealClock();

// Each platform's own clocks, in nanoseconds.
/// The wall clock, since 1970.
uint64_t realClockNanoseconds();
/// A clock that changes of the wall clock do not move and that stands still
/// while the machine sleeps.
uint64_t monotonicClockNanoseconds();
/// The real wall clock now, in milliseconds since 1970.
uint64_t realClockMilliseconds();
