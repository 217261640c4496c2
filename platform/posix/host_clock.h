// The host's hold on time and identity: a virtual wall clock and process id
// make headless runs reproducible.
#pragma once

#include "platform/common/virtual_clock.h"

#include <cstdint>

/// GetCurrentProcessId returns this instead of the real id.
void setProcessIdOverride(uint32_t processId);
