// The host record made, reset for an output and let go, and the two
// callbacks reset points at it: input from the seat, and an output gone.
#include "platform/wayland/host_state.h"

namespace {

// Full screen ends this process's saver with its output; a window stays,
// and so does the extension's, which the Shell moves where it wants it.
void outputRemoved(void* data, int index) {
  WaylandHost* host = static_cast<WaylandHost*>(data);
  if (host->mode != SaverMode::Window && host->backgroundWidth == 0 && index == host->output)
    host->outputGone = true;
}

CoverWatch noCoverWatch() { return CoverWatch{SwayIpc{-1, ""}, "", false, false, false}; }

}  // namespace

WaylandHost* createHost(const WaylandRequest& request) {
  // One instance, reached only through this: the connection stays
  // reachable to the end (letting it and EGL go at exit would unload
  // Mesa's driver and strand its allocations).
  static WaylandHost record;
  WaylandHost* host = &record;
  *host = WaylandHost{};
  host->cover = noCoverWatch();
  host->mode = request.wallpaper ? SaverMode::ForeignWindow : request.mode;
  host->wallpaper = request.wallpaper;
  host->wallpaperLayer = request.wallpaperLayer;
  host->backgroundWidth = request.backgroundWidth;
  host->backgroundHeight = request.backgroundHeight;
  host->pace = request.pace;
  host->supply = PowerSource{};
  openFocusHandover(&host->focus);
  return host;
}

void resetHost(WaylandHost* host, int output) {
  host->output = output;
  host->surface = SaverSurface{};
  host->xdg = XdgRole{};
  host->layer = LayerRole{};
  host->saver = nullptr;
  host->wanted = SettlingSize{};
  host->wantedScale = 0;
  host->closing = false;
  host->outputGone = false;
  host->focus.activated = false;
  host->focus.lostAtMs = 0;
  host->cover = noCoverWatch();
  // A forked child's own: the parent's connection is not its to close.
  host->windows = KWinWindowWatch{};
  host->visibility = SaverVisibility{};
  clearPauseSources(&host->pauses);
  host->globals.outputRemoved = outputRemoved;
  host->globals.host = host;
}

void destroyHost(WaylandHost* host) {
  endOutputProcesses(&host->processes);
  closeFocusHandover(&host->focus);
}

void noteInput(void* data, const InputEvent& event) {
  WaylandHost* host = static_cast<WaylandHost*>(data);
  if (host->saver && inputCloses(&host->seat.watch, event)) host->closing = true;
}
