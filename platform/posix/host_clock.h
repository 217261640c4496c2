// The host's hold on time and identity: a virtual wall clock and process id
// make headless runs reproducible.
#pragma once

#include <cstdint>

/// Every clock reading returns this instant (milliseconds since 1970).
void setVirtualClock(uint64_t millisecondsSince1970);
/// Back to the system clock.
void useRealClock();
/// The real clock now, in milliseconds since 1970.
uint64_t realClockMilliseconds();

/// GetCurrentProcessId returns this instead of the real id.
void setProcessIdOverride(uint32_t processId);
