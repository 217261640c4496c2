// The page's stand-in for a process id, and the deterministic mode's hold on it.
#pragma once

#include <cstdint>

/// GetCurrentProcessId returns this instead of the page's random value.
void setPageIdentity(uint32_t value);
