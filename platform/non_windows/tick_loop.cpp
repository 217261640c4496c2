// The frame timer's decisions over the monotonic clock, and the poll that
// every native host's sleep is.
#include "platform/non_windows/tick_loop.h"

#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/backend.h"

#include <poll.h>
#include <sched.h>

FrameTimer startFrameTimer(uint64_t nowMs, uint64_t periodMs) { return FrameTimer{nowMs + periodMs}; }

int frameWaitMs(const FrameTimer& timer, bool ticking, int idleWaitMs, uint64_t nowMs) {
  if (!ticking) return idleWaitMs;
  return nowMs < timer.nextTickMs ? static_cast<int>(timer.nextTickMs - nowMs) : 0;
}

bool frameDue(const FrameTimer& timer, bool ticking, uint64_t nowMs) {
  return ticking && nowMs >= timer.nextTickMs;
}

void deliverFrame(FrameTimer* timer, HWND saver, uint64_t nowMs) {
  sched_yield();  // the rest of this time slice is the desktop's
  deliverTick(saver);
  timer->nextTickMs = nextTickAfter(timer->nextTickMs, nowMs, saver->timerPeriodMs);
}

WaitResult waitForFds(const int* fds, int count, int milliseconds) {
  if (count > kMaxWaitFds) count = kMaxWaitFds;
  pollfd ends[kMaxWaitFds + 1];
  for (int i = 0; i < count; ++i) ends[i] = pollfd{fds[i], POLLIN, 0};  // a negative fd is skipped
  ends[count] = pollfd{stopSignalFd(), POLLIN, 0};
  WaitResult result{};
  if (poll(ends, static_cast<nfds_t>(count + 1), milliseconds) <= 0) return result;
  for (int i = 0; i < count; ++i) result.events[i] = ends[i].revents;
  result.stopSignal = ends[count].revents != 0;
  return result;
}
