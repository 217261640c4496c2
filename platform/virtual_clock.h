// The host's hold on time: a virtual wall clock makes runs reproducible
// (the headless host, and the tests on both builds).
#pragma once

#include <cstdint>

/// Every clock reading returns this instant (milliseconds since 1970).
void setVirtualClock(uint64_t millisecondsSince1970);
/// Back to the system clock.
void useRealClock();
/// The real clock now, in milliseconds since 1970 (each platform's own).
uint64_t realClockMilliseconds();
