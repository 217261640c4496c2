// The process id the seed takes, and the override that makes headless runs
// reproducible.
#pragma once

#include <cstdint>

/// GetCurrentProcessId returns this instead of the real id.
void setProcessIdOverride(uint32_t processId);
