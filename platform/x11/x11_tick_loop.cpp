// The tick loop: one thread waits on the X connection and the stop
// signals' pipe, and delivers the saver's ticks on time while it can be
// seen; while hidden it waits only for what is timed.
#include "platform/x11/x11_tick_loop.h"

#include "platform/non_windows/backend.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/pause_sources.h"
#include "platform/non_windows/frame_pace.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_loop.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/visibility.h"
#include "platform/x11/monitor_following.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/monitor_takeover.h"
#include "platform/x11/screen_power.h"
#include "platform/x11/window_following.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_events.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace {

// Events a round trip has already read in are not waited for. A stop
// signal ends the wait early: EINTR, or its pipe when it came just before
// the wait began (a hidden saver waits with no time limit).
// A pause source that lets the saver be seen again draws at once.
void waitForEvents(X11Host* host, int milliseconds) {
  Display* display = host->window.display;
  if (XEventsQueued(display, QueuedAlready) > 0) return;
  XFlush(display);
  if (waitForEvents(ConnectionNumber(display), &host->pauses, &host->visibility, milliseconds)
          .seenAgain)
    host->drawNow = true;
}

// While hidden nothing is timed but the power question and a size change
// waiting to hold: -1 (wait for an event) when neither is due.
int hiddenWaitMs(const X11Host& host, uint64_t now) {
  int wait = msUntilPowerAsk(host.power, now);
  uint64_t dues[] = {host.wanted.dueMs, host.plan.layoutDueMs,
                     monitorProcessesNeedLooks(host.plan.others) ? now + kMonitorCheckMs : 0,
                     takeoverLookDueMs(host.plan.takeover)};
  for (uint64_t due : dues) {
    if (!due) continue;
    int until = due > now ? static_cast<int>(due - now) : 0;
    if (wait < 0 || until < wait) wait = until;
  }
  return wait;
}

}  // namespace

// Timer ticks do not pile up: a late tick is delivered once, and the next
// one is due at the next whole period, as a window timer behaves. Nothing
// is drawn while the window cannot be seen; the frame after is due at once.
void runTickLoop(X11Host* host) {
  Display* display = host->window.display;
  unsigned period = pacePeriodMs(host->pace);
  FrameTimer timer = startFrameTimer(monotonicMs(), period);
  bool drawnOnce = false;
  for (;;) {
    drainEvents(host);
    if (stopRequested() || lastX11Error().happened) host->closing = true;
    // Input on another monitor's window ends them all.
    if (monitorProcessEndedByInput(&host->plan.others)) host->closing = true;
    if (!host->closing) followMonitors(host);
    if (!host->closing) followFirstProcess(&host->plan.takeover, host->window, monotonicMs());
    if (!host->closing) followResize(host);
    if (host->closing) return;
    uint64_t now = monotonicMs();
    followScreenPower(host, now, false);
    bool seen = frameWanted(host->visibility, drawnOnce);
    if (seen && host->drawNow) {
      host->drawNow = false;
      timer.nextTickMs = now;
    }
    bool ticking = seen && host->saver->timerRunning;
    int idle = seen ? kStoppedTimerWaitMs : hiddenWaitMs(*host, now);
    if (!frameDue(timer, ticking, now)) {
      waitForEvents(host, frameWaitMs(timer, ticking, idle, now));
      continue;
    }
    deliverFrame(&timer, host->saver, now, framePeriodMs(host->visibility, period));
    drawnOnce = true;
    XFlush(display);
  }
}
