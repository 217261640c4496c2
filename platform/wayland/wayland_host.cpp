// runWayland: the saver's surface (an xdg toplevel, or a layer-shell
// overlay or wallpaper layer), input and the frame timer on one Wayland
// connection. Full screen over several outputs runs one process per output
// (the saver is one per process); input that ends one ends them all, and an
// output that goes away ends only its own. On layer-shell, and for the
// wallpaper, the first process only watches outputs come, go and come
// back, with one process drawing on each.
#include "platform/wayland/wayland_host.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/wayland/host_loop.h"
#include "platform/wayland/host_state.h"

#include <wayland-client.h>

#include <ctime>
#include <string>

namespace {

// One output, in this process: the seat, the surface and its role, the
// loop, then all of it closed again in the opposite order.
int hostOutput(void* data, int output) {
  WaylandHost* host = static_cast<WaylandHost*>(data);
  resetHost(host, output);
  openSeat(&host->seat, &host->globals, host->mode, noteInput, host);
  if (host->mode == SaverMode::FullScreen)
    placeSeat(&host->seat, &host->globals.outputs[output], host->pointerStart);
  openSurface(host);
  openRole(host);
  startPauseSources(host);
  int status = runLoop(host);
  if (status == 0) swallowClosingRelease(host);
  endPauseSources(host);
  closeSaver(host);
  closeRole(host);
  closeSurface(host);
  closeSeat(&host->seat);
  // The connection and EGL's hold on it stay until the process ends.
  wl_display_flush(host->globals.display);
  return status;
}

int runWallpaper(WaylandHost* host, const OutputRunner& runner) {
  if (!host->globals.layerShell) {
    report("--wallpaper needs a compositor with layer-shell (sway, Hyprland, KWin...); on X11, "
           "-root draws on the desktop");
    return 1;
  }
  return watchOutputs(&host->processes, &host->globals, runner, true);
}

// A window, or full screen as xdg toplevels: a process for every other
// output first, then this one's; when this output goes, the others carry
// on until input or their end.
int runAsToplevels(WaylandHost* host, const OutputRunner& runner) {
  if (host->mode == SaverMode::FullScreen)
    startOutputProcesses(&host->processes, &host->globals, runner);
  int status = hostOutput(host, 0);
  while (status == kOutputGoneStatus && childrenRunning(&host->processes) && !stopRequested()) {
    timespec pause{0, 20000000};
    nanosleep(&pause, nullptr);
  }
  return status == kOutputGoneStatus ? 0 : status;
}

int runOn(WaylandHost* host, const WaylandRequest& request) {
  std::string why;
  if (!connectWayland(&host->globals, &why)) {
    report(why);
    return 1;
  }
  bool overlay = request.mode == SaverMode::FullScreen && !request.xdgFullScreen;
  host->layered = host->globals.layerShell && (request.wallpaper || overlay);
  if (host->mode != SaverMode::Window && host->globals.outputCount == 0) {
    report("the Wayland compositor has no output to cover");
    disconnectWayland(&host->globals);
    return 1;
  }
  OutputRunner runner{hostOutput, pumpEvents, host};
  if (request.wallpaper) return runWallpaper(host, runner);
  host->pointerStart = sharedPointerReference();
  // Overlays go with their outputs and come back with them: the first
  // process watches, as the wallpaper's does.
  if (host->mode == SaverMode::FullScreen && host->layered)
    return watchOutputs(&host->processes, &host->globals, runner, false);
  return runAsToplevels(host, runner);
}

}  // namespace

int runWayland(const WaylandRequest& request) {
  WaylandHost* host = createHost(request);
  int status = runOn(host, request);
  destroyHost(host);
  return status;
}
