// The native hosts' frame timer: when the next tick is due and how long to
// sleep until then (the sleep itself is pause_sources' one wait).
#pragma once

#include "platform/win32_names.h"

#include <cstdint>

/// A wait with no time limit: the next event or a stop signal ends it.
const int kNoWaitLimit = -1;
/// How long a host waits while the saver's timer is stopped (nothing to
/// tick, yet the timer may start again from the saver's own cycle).
const int kStoppedTimerWaitMs = 100;

/// When the saver's next tick is due, on the monotonic clock.
struct FrameTimer {
  uint64_t nextTickMs;
};

/// The first tick, one period from `nowMs`.
FrameTimer startFrameTimer(uint64_t nowMs, uint64_t periodMs);
/// How long the loop may wait before its next step: `idleWaitMs` while it
/// is not ticking (hidden, the timer stopped, the last frame not yet shown;
/// kNoWaitLimit for no limit), else until the tick is due, 0 when it is.
int frameWaitMs(const FrameTimer& timer, bool ticking, int idleWaitMs, uint64_t nowMs);
/// Whether a tick is to be delivered now.
bool frameDue(const FrameTimer& timer, bool ticking, uint64_t nowMs);
/// Gives the rest of the time slice to the desktop, forwards the tick and
/// schedules the next one `periodMs` on: late ticks do not pile up, as a
/// window timer's.
void deliverFrame(FrameTimer* timer, HWND saver, uint64_t nowMs, uint64_t periodMs);
