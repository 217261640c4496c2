// The saver's timer period: one frame every 20 ms. Hosts that schedule the
// ticks themselves, and the clock that shortens long gaps, use the same.
#pragma once

constexpr unsigned kFramePeriodMs = 20;
