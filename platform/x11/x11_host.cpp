// runX11Host: the display, the monitors shared out, the X window, the saver
// on it, the tick loop, and one teardown that every way of ending goes
// through: input, SIGTERM/SIGINT/SIGHUP, or the window destroyed. Full
// screen draws on the first monitor here and starts a process for each of
// the others.
#include "platform/x11/x11_host.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/x11/glx_backend.h"
#include "platform/x11/monitor_following.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/monitor_takeover.h"
#include "platform/x11/screen_power.h"
#include "platform/x11/window_following.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_host_state.h"
#include "platform/x11/x11_tick_loop.h"
#include "platform/x11/x11_windows.h"

#include <cstdio>
#include <string>

namespace {

int reportXError(bool windowGone) {
  const X11ErrorRecord& error = lastX11Error();
  // Drawing into a window that has just been destroyed fails; that is the
  // window's end, not a fault.
  if (!error.happened || (windowGone && x11ErrorIsVanishedWindow(error))) return 0;
  char line[256];
  std::snprintf(line, sizeof line, "X error: %s (request %d, resource 0x%lx)", error.text,
                error.requestCode, static_cast<unsigned long>(error.resource));
  report(line);
  return 1;
}

// WM_CREATE has been forwarded; false when it left no rendering context.
bool saverCanDraw(const X11Host& host) {
  XSync(host.window.display, False);
  if (saverHasContext(host.saver) || lastX11Error().happened) return true;  // an error says why
  const char* why = host.surface.error;
  report(std::string("no OpenGL context: ") + (why ? why : "unknown reason"));
  return false;
}

// The saver on the window, and what the loop starts from. False when the
// saver window cannot be had.
bool startSaver(X11Host* host) {
  X11Window& window = host->window;
  // The library's own creation work comes first: where the pointer starts.
  int pointerX = 0, pointerY = 0;
  pointerPosition(window, &pointerX, &pointerY);
  if (host->plan.perMonitor) {
    pointerX = host->plan.pointerX;
    pointerY = host->plan.pointerY;
  }
  host->surface = glxSurfaceOn(window.display, window.window, window.visual);
  host->saver = createSaverWindowOn(glxBackend(), &host->surface, window.width, window.height);
  if (!host->saver) return false;
  host->watch = watchInput(window.mode, pointerX, pointerY);
  host->wanted = SettlingSize{window.width, window.height, 0};
  host->power = watchScreenPower(window.display);
  if (host->plan.perMonitor) joinSaverGroup(&host->plan.takeover, window, host->plan.followsMonitors);
  if (host->plan.perMonitor && !host->plan.followsMonitors)
    addPauseSource(&host->pauses, firstProcessSource(&host->plan.takeover), &host->visibility);
  if (host->plan.followsMonitors)
    addPauseSource(&host->pauses, monitorEndsSource(&host->plan.others), &host->visibility);
  // A window given to us may be hidden already; the covering is heard of
  // only when it changes.
  noteHiddenBy(host, kHiddenUnmapped, !windowViewable(window.display, window.window));
  startPowerSource(&host->supply, false, host->pace.onBattery);
  addPauseSource(&host->pauses, powerPauseSource(&host->supply), &host->visibility);
  return true;
}

// One process holds the input for every monitor.
void takeInputIfFullScreen(const X11Host& host) {
  bool takesInput = host.window.mode == SaverMode::FullScreen &&
                    (!host.plan.perMonitor || host.plan.followsMonitors);
  if (takesInput && !takeInput(host.window, stopRequested) && !stopRequested())
    report("could not take the keyboard and pointer; input may not close the saver");
}

// Everything the host made goes, in one place; true when the window was
// destroyed under us.
bool endHost(X11Host* host) {
  Display* display = host->window.display;
  endMonitorProcesses(&host->plan.others);
  endFellowSavers(host->plan.takeover, host->window);
  clearPauseSources(&host->pauses);
  leaveSaverGroup(&host->plan.takeover);
  endPowerSource(&host->supply);
  if (host->saver) destroySaverWindow(host->saver);
  host->saver = nullptr;
  XSync(display, False);
  bool gone = host->windowGone || !windowExists(display, host->window.window);
  closeX11Window(&host->window, gone);
  return gone;
}

int hostSaver(X11Host* host) {
  if (!startSaver(host)) {
    report("cannot create the saver window");
    endHost(host);  // the other monitors' savers go too
    return 1;
  }
  bool drawing = saverCanDraw(*host);
  if (drawing) {
    takeInputIfFullScreen(*host);
    runTickLoop(host);
  }
  bool gone = endHost(host);
  if (!drawing) return 1;
  return reportXError(gone);
}

}  // namespace

int runX11Host(const X11Request& command) {
  std::string why;
  Display* display = openX11Display(&why);
  if (!display) {
    report(why);
    return 1;
  }
  X11Host host{};
  host.pace = command.pace;
  if (!planMonitors(display, command, &host.plan)) {
    report("WISPS_X11_MONITOR is set but is not a monitor's area (x,y,width,height,x,y)");
    return 2;
  }
  WindowFailure failure = WindowFailure::NoVisual;
  int status = 0;
  if (!openX11Window(display, command, &host.window, &failure, &why,
                     host.plan.perMonitor ? &host.plan.area : nullptr)) {
    endMonitorProcesses(&host.plan.others);
    if (stopRequested()) return 0;  // stopped before the saver was up: nothing went wrong
    report(why);
    status = failure == WindowFailure::BadWindowId ? 2 : 1;
  } else {
    status = hostSaver(&host);
  }
  XSync(display, False);  // the connection itself closes with the process
  return status;
}
