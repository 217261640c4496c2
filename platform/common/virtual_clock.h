// The host's hold on time: a virtual wall clock makes runs reproducible
// (the headless host, and the tests on both builds). Otherwise readings come
// from the continuous saver clock over the platform's real clocks.
#pragma once

#include <cstdint>

/// Every clock reading returns this instant (milliseconds since 1970).
void setVirtualClock(uint64_t millisecondsSince1970);
/// Back to the real clocks.
void useRealClock();

/// The real wall clock now, in milliseconds since 1970.
uint64_t realClockMilliseconds();
