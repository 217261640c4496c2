// The saver's face towards the screen saver library: the window procedure
// turns creation, ticks and destruction into the scene's life.
#pragma once

#include "platform/os.h"

#include <cstdint>

/// seconds x 999 + milliseconds x 1001 + pid x 1003, wrapping in 32 bits.
uint32_t saverSeed(uint32_t seconds, uint32_t milliseconds, uint32_t processId);
