// The frame timer's decisions over the monotonic clock.
#include "platform/non_windows/tick_loop.h"

#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/backend.h"

#include <sched.h>

FrameTimer startFrameTimer(uint64_t nowMs, uint64_t periodMs) { return FrameTimer{nowMs + periodMs}; }

int frameWaitMs(const FrameTimer& timer, bool ticking, int idleWaitMs, uint64_t nowMs) {
  if (!ticking) return idleWaitMs;
  return nowMs < timer.nextTickMs ? static_cast<int>(timer.nextTickMs - nowMs) : 0;
}

bool frameDue(const FrameTimer& timer, bool ticking, uint64_t nowMs) {
  return ticking && nowMs >= timer.nextTickMs;
}

void deliverFrame(FrameTimer* timer, HWND saver, uint64_t nowMs, uint64_t periodMs) {
  sched_yield();  // the rest of this time slice is the desktop's
  deliverTick(saver);
  timer->nextTickMs = nextTickAfter(timer->nextTickMs, nowMs, periodMs);
}
