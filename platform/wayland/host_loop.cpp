// The tick loop over one connection: the frame timer as a window timer
// behaves (a late tick is delivered once), a tick only once the compositor
// has shown the last frame, and no wait longer than what is due next.
#include "platform/wayland/host_loop.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/pause_sources.h"
#include "platform/non_windows/power_source.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_loop.h"
#include "platform/wayland/host_state.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <poll.h>

namespace {

// A closing key's release is held back from the window below this long.
const uint64_t kReleaseWaitMs = 500;

// Full screen: a loss of focus that outlasted the handover closes.
void followFocus(WaylandHost* host) {
  if (focusLostForGood(&host->focus, monotonicMs()))
    noteInput(host, InputEvent{InputKind::FocusLost, 0, 0, false});
}

// How long the loop may sleep when nothing is due: until the next pending
// deadline (a focus handover, a size settling, a look at the other outputs'
// processes); a stop signal or the compositor's next event wakes it sooner.
int idleWait(const WaylandHost& host) {
  uint64_t now = monotonicMs();
  uint64_t due = UINT64_MAX;
  if (uint64_t handover = handoverDueMs(host.focus)) due = handover;
  if (host.wanted.dueMs && host.wanted.dueMs < due) due = host.wanted.dueMs;
  // The other outputs' processes are looked at now and then: one ended by
  // input ends this one too.
  if (host.processes.count > 0 && now + kChildCheckMs < due) due = now + kChildCheckMs;
  if (due == UINT64_MAX) return kNoWaitLimit;
  return due <= now ? 0 : static_cast<int>(due - now);
}

}  // namespace

bool pumpEvents(void* data, int milliseconds) {
  WaylandHost* host = static_cast<WaylandHost*>(data);
  wl_display* display = host->globals.display;
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  WaitResult woken = waitForEvents(wl_display_get_fd(display), &host->pauses, &host->visibility,
                                   milliseconds);
  if (woken.displayEvents & POLLIN) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

void startPauseSources(WaylandHost* host) {
  // The GNOME Shell extension's window is a wallpaper too.
  bool wallpaper = host->wallpaper || host->backgroundWidth > 0;
  startPowerSource(&host->supply, wallpaper, host->pace.onBattery);
  addPauseSource(&host->pauses, powerPauseSource(&host->supply), &host->visibility);
  if (!host->wallpaper) return;
  // KWin's window list where KWin grants it, else sway's layout tree.
  const WaylandOutput* output = &host->globals.outputs[host->output];
  startKWinWindowWatch(&host->windows, output);
  if (kwinWindowWatchRunning(host->windows)) {
    addPauseSource(&host->pauses, kwinWindowPauseSource(&host->windows), &host->visibility);
    return;
  }
  startCoverWatch(&host->cover, output->connector);
  addPauseSource(&host->pauses, coverPauseSource(&host->cover), &host->visibility);
}

void endPauseSources(WaylandHost* host) {
  clearPauseSources(&host->pauses);
  endKWinWindowWatch(&host->windows);
  endCoverWatch(&host->cover);
  endPowerSource(&host->supply);
}

int runLoop(WaylandHost* host) {
  unsigned period = pacePeriodMs(host->pace);
  FrameTimer timer = startFrameTimer(monotonicMs(), period);
  bool drawnOnce = false;
  for (;;) {
    if (stopRequested() || host->outputGone || childEndedByInput(&host->processes))
      host->closing = true;
    followFocus(host);
    if (!host->closing) followResize(host);
    if (host->closing) return host->outputGone ? kOutputGoneStatus : 0;
    // Windows covering the whole output pause the wallpaper where the
    // compositor keeps sending frame callbacks under them (sway, KWin); the
    // power rules pause or slow any mode. A pause ended is drawn at once: the
    // timer's due time has passed.
    bool ticking = host->saver && host->saver->timerRunning && !host->surface.frameDone &&
                   frameWanted(host->visibility, drawnOnce);
    int wait = frameWaitMs(timer, ticking, ticking ? 0 : idleWait(*host), monotonicMs());
    if (!pumpEvents(host, wait)) {
      report("lost the connection to the Wayland compositor");
      return 1;
    }
    uint64_t now = monotonicMs();
    if (!frameDue(timer, ticking, now)) continue;
    askFrameDone(host);
    deliverFrame(&timer, host->saver, now, framePeriodMs(host->visibility, period));
    drawnOnce = true;
  }
}

void swallowClosingRelease(WaylandHost* host) {
  uint64_t deadline = monotonicMs() + kReleaseWaitMs;
  while (host->seat.keysDown > 0 && !stopRequested()) {
    uint64_t now = monotonicMs();
    if (now >= deadline || !pumpEvents(host, static_cast<int>(deadline - now))) return;
  }
}
