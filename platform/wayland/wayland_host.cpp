// runWayland: the saver's surface (an xdg toplevel, or a layer-shell
// overlay or wallpaper layer), input and the frame timer on one Wayland
// connection. Full screen over several outputs runs one process per output
// (the saver is one per process); input that ends one ends them all, and an
// output that goes away ends only its own. On layer-shell, and for the
// wallpaper, the first process only watches outputs come, go and come
// back, with one process drawing on each.
#include "platform/wayland/wayland_host.h"
#include "platform/wayland/output_processes.h"

#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/non_windows/message_text.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/wayland/covered_outputs.h"
#include "platform/wayland/pointer_reference.h"
#include "platform/wayland/wayland_globals.h"
#include "platform/wayland/wayland_seat.h"
#include "platform/wayland/wayland_surface.h"
#include "shell/frame_period.h"
#include "fractional-scale-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const int kWindowWidth = 1280;
const int kWindowHeight = 720;
// A closing key's release is held back from the window below this long.
const uint64_t kReleaseWaitMs = 500;
// A lost activation closes unless another of our savers took it this soon.
const uint64_t kFocusHandoverMs = 200;
// A sleep with nothing to draw and nothing due has no limit: the
// compositor's next event or a stop signal (its pipe) ends it.
const int kNoLimit = -1;


struct Toplevel {
  wl_surface* surface;
  xdg_surface* xdgSurface;
  xdg_toplevel* toplevel;
  zwlr_layer_surface_v1* layer;        // instead of the xdg role, on layer-shell
  wp_viewport* viewport;               // where offered: the buffer shown at the logical size
  wp_fractional_scale_v1* fractional;  // where offered, with the viewport
  wl_egl_window* eglWindow;
  WaylandSurface saverSurface;
  bool configured;
  wl_callback* frameDone;  // asked for with the last frame; null once it came
  int configuredWidth;  // from the last configure; 0 when the client may choose
  int configuredHeight;
  int logicalWidth;     // the size the compositor places, in its units
  int logicalHeight;
  unsigned enteredOutputs;  // a bit for each output index the surface is on
  int preferredScale120;    // fractional-scale's, in 120ths; 0 until told
  int bufferScale;          // set_buffer_scale's, without a viewport
  bool activated;
};

struct Host {
  WaylandGlobals globals;
  SaverMode mode;
  bool wallpaper;  // a layer below the windows; mode is then ForeignWindow
  WallpaperLayer wallpaperLayer;
  bool layered;    // a layer surface, not an xdg toplevel
  int output;  // full screen: the index of the output this process covers
  Toplevel top;
  WaylandSeat seat;
  HWND saver;
  SettlingSize wanted;  // the buffer's size in pixels as last worked out
  int wantedScale;      // and the integer scale it goes with
  bool closing;
  bool outputGone;
  uint64_t focusLostAtMs;  // 0: no loss pending
  // How many of the output processes' toplevels are activated now, shared
  // by them all: focus that moves between two of them is not lost,
  // whichever of the two hears of it first.
  volatile unsigned* activations;
  CoverWatch cover;  // the wallpaper on sway: whether windows cover this output
  PointerReference* pointerStart;  // full screen: shared by all output processes
};

Host host;

// Full screen over several outputs, and the wallpaper: the first process
// holds the others'.
OutputProcesses processes;

void noteInput(void*, const InputEvent& event) {
  if (host.saver && inputCloses(&host.seat.watch, event)) host.closing = true;
}

void topConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  host.top.configuredWidth = width;
  host.top.configuredHeight = height;
  bool activated = false;
  for (uint32_t* state = static_cast<uint32_t*>(states->data);
       reinterpret_cast<char*>(state) < static_cast<char*>(states->data) + states->size; ++state)
    activated = activated || *state == XDG_TOPLEVEL_STATE_ACTIVATED;
  if (activated && !host.top.activated) {
    __atomic_add_fetch(host.activations, 1u, __ATOMIC_SEQ_CST);
    host.focusLostAtMs = 0;
    noteInput(nullptr, InputEvent{InputKind::FocusGained, 0, 0, false});
  } else if (!activated && host.top.activated) {
    __atomic_sub_fetch(host.activations, 1u, __ATOMIC_SEQ_CST);
    host.focusLostAtMs = monotonicMs();
  }
  host.top.activated = activated;
}

void topClose(void*, xdg_toplevel*) {
  noteInput(nullptr, InputEvent{InputKind::CloseRequest, 0, 0, false});
}

// xdg_wm_base is bound at version 1: bounds and capabilities never come.
const xdg_toplevel_listener kToplevelListener = {topConfigure, topClose, nullptr, nullptr};

// The size the compositor places the surface at: what it asks, else the
// output's logical size for full screen (its first configure is 0x0),
// else the window's own.
bool chosenSize(int* width, int* height) {
  *width = host.top.configuredWidth;
  *height = host.top.configuredHeight;
  if (*width > 0 && *height > 0) return true;
  if (host.mode == SaverMode::Window) {
    *width = kWindowWidth;
    *height = kWindowHeight;
    return true;
  }
  return logicalOutputSize(host.globals.outputs[host.output], width, height);
}

// The integer scale of the outputs the surface is on (the largest); before
// it is on any, of the output it covers, or of the largest there is.
int integerScale() {
  int scale = 0;
  for (int i = 0; i < host.globals.outputCount; ++i)
    if (host.top.enteredOutputs & (1u << i) && !host.globals.outputs[i].gone)
      scale = std::max(scale, host.globals.outputs[i].scale);
  if (scale > 0) return scale;
  if (host.mode != SaverMode::Window) return host.globals.outputs[host.output].scale;
  for (int i = 0; i < host.globals.outputCount; ++i)
    if (!host.globals.outputs[i].gone) scale = std::max(scale, host.globals.outputs[i].scale);
  return scale > 0 ? scale : 1;
}

// The buffer at the output's own pixels: the logical size times the
// fractional scale where the compositor says it (shown through the
// viewport), else times the integer scale.
void pixelSize(int width, int height, int* pixelWidth, int* pixelHeight, int* scale) {
  *scale = integerScale();
  if (host.top.viewport && host.top.preferredScale120 > 0) {
    *pixelWidth = static_cast<int>(std::lround(width * host.top.preferredScale120 / 120.0));
    *pixelHeight = static_cast<int>(std::lround(height * host.top.preferredScale120 / 120.0));
    return;
  }
  *pixelWidth = width * *scale;
  *pixelHeight = height * *scale;
}

// The viewport shows whatever buffer is there at the logical size, so no
// buffer is ever larger than the configure, even before the saver is made
// again at a new size; without one, the buffer scale says how to shrink.
void placeBuffer(int scale) {
  if (host.top.viewport) {
    wp_viewport_set_destination(host.top.viewport, host.top.logicalWidth, host.top.logicalHeight);
  } else if (scale != host.top.bufferScale) {
    wl_surface_set_buffer_scale(host.top.surface, scale);
    host.top.bufferScale = scale;
  }
}

void makeSaver(int width, int height) {
  host.top.eglWindow = wl_egl_window_create(host.top.surface, width, height);
  host.top.saverSurface = WaylandSurface{host.globals.display, host.top.eglWindow};
  host.saver = createSaverWindowOn(waylandBackend(), &host.top.saverSurface, width, height);
  if (!host.saver || !saverHasContext(host.saver)) {
    const char* why = waylandBackend()->lastError();
    report(std::string("no OpenGL context: ") + (why ? why : "unknown reason"));
    host.closing = true;
  }
  host.wanted = SettlingSize{width, height, 0};
}

// The logical size or the scale changed (or the first configure came):
// the saver is made at once the first time, later once the size holds.
void followSize() {
  if (!host.top.configured) return;
  int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0, scale = 1;
  if (!chosenSize(&width, &height)) return;
  host.top.logicalWidth = width;
  host.top.logicalHeight = height;
  pixelSize(width, height, &pixelWidth, &pixelHeight, &scale);
  if (!host.top.eglWindow) {
    placeBuffer(scale);
    makeSaver(pixelWidth, pixelHeight);
    host.wantedScale = scale;
    return;
  }
  if (host.top.viewport) placeBuffer(scale);
  noteWantedSize(&host.wanted, pixelWidth, pixelHeight);
  host.wantedScale = scale;
  // The answer goes now, not with the next frame: a compositor waits for
  // it before showing the change, and the next frame may be waiting for
  // the surface to be shown.
  wl_surface_commit(host.top.surface);
}

void surfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  host.top.configured = true;
  followSize();
}

const xdg_surface_listener kSurfaceListener = {surfaceConfigure};

// The compositor shows the last frame: the next may be drawn. It stops
// saying so while nothing can see the surface, and drawing stops with it.
void frameShown(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  if (callback == host.top.frameDone) host.top.frameDone = nullptr;
}

const wl_callback_listener kFrameListener = {frameShown};

// Asks to hear when this frame is shown; the swap that draws it commits
// the request.
void askFrameDone() {
  host.top.frameDone = wl_surface_frame(host.top.surface);
  wl_callback_add_listener(host.top.frameDone, &kFrameListener, nullptr);
}

int outputIndex(wl_output* output) {
  for (int i = 0; i < host.globals.outputCount; ++i)
    if (host.globals.outputs[i].output == output) return i;
  return -1;
}

void surfaceEnter(void*, wl_surface*, wl_output* output) {
  int index = outputIndex(output);
  if (index < 0) return;
  host.top.enteredOutputs |= 1u << index;
  followSize();
}

void surfaceLeave(void*, wl_surface*, wl_output* output) {
  int index = outputIndex(output);
  if (index < 0) return;
  host.top.enteredOutputs &= ~(1u << index);
  followSize();
}

const wl_surface_listener kSurfaceOutputs = {surfaceEnter, surfaceLeave};

void preferredScale(void*, wp_fractional_scale_v1*, uint32_t scale) {
  host.top.preferredScale120 = static_cast<int>(scale);
  followSize();
}

const wp_fractional_scale_v1_listener kFractionalListener = {preferredScale};

// The surface, and the scale it is shown at.
void openSurface() {
  host.top.surface = wl_compositor_create_surface(host.globals.compositor);
  wl_surface_add_listener(host.top.surface, &kSurfaceOutputs, nullptr);
  host.top.bufferScale = 1;
  if (!host.globals.viewporter) return;
  host.top.viewport = wp_viewporter_get_viewport(host.globals.viewporter, host.top.surface);
  if (!host.globals.fractionalScale) return;
  host.top.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
      host.globals.fractionalScale, host.top.surface);
  wp_fractional_scale_v1_add_listener(host.top.fractional, &kFractionalListener, nullptr);
}

void layerConfigure(void*, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
  host.top.configuredWidth = static_cast<int>(width);
  host.top.configuredHeight = static_cast<int>(height);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  host.top.configured = true;
  followSize();
}

// The compositor took the layer away (its output went, say): this
// output's saver ends, as when the output goes.
void layerClosed(void*, zwlr_layer_surface_v1*) { host.outputGone = true; }

const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

// Full screen as saver and lock programs do it on layer-shell: above
// panels and notifications, over the whole output, with the keyboard to
// itself; the wallpaper below every window, taking no keys, in the bottom
// layer unless asked: in the background layer a compositor may stack the
// desktop's own background program above it (sway does).
void openLayer() {
  uint32_t layer = !host.wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                   : host.wallpaperLayer == WallpaperLayer::Background
                       ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND
                       : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
  host.top.layer = zwlr_layer_shell_v1_get_layer_surface(
      host.globals.layerShell, host.top.surface, host.globals.outputs[host.output].output, layer,
      host.wallpaper ? "wallpaper" : "screensaver");
  zwlr_layer_surface_v1_add_listener(host.top.layer, &kLayerListener, nullptr);
  zwlr_layer_surface_v1_set_anchor(host.top.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(host.top.layer, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(host.top.layer, -1);  // under panels too
  zwlr_layer_surface_v1_set_keyboard_interactivity(host.top.layer, host.wallpaper ? 0 : 1);
  wl_surface_commit(host.top.surface);
}

void openToplevel() {
  openSurface();
  if (host.layered) {
    openLayer();
    return;
  }
  host.top.xdgSurface = xdg_wm_base_get_xdg_surface(host.globals.shell, host.top.surface);
  xdg_surface_add_listener(host.top.xdgSurface, &kSurfaceListener, nullptr);
  host.top.toplevel = xdg_surface_get_toplevel(host.top.xdgSurface);
  xdg_toplevel_add_listener(host.top.toplevel, &kToplevelListener, nullptr);
  xdg_toplevel_set_app_id(host.top.toplevel, "wisps");
  if (host.mode == SaverMode::FullScreen) {
    xdg_toplevel_set_title(host.top.toplevel, "Screen Saver");
    xdg_toplevel_set_fullscreen(host.top.toplevel, host.globals.outputs[host.output].output);
  } else {
    xdg_toplevel_set_title(host.top.toplevel, "Wisps");
  }
  wl_surface_commit(host.top.surface);
}

void closeToplevel() {
  if (host.saver) destroySaverWindow(host.saver);
  host.saver = nullptr;
  if (host.top.eglWindow) wl_egl_window_destroy(host.top.eglWindow);
  if (host.top.frameDone) wl_callback_destroy(host.top.frameDone);
  if (host.top.layer) zwlr_layer_surface_v1_destroy(host.top.layer);
  if (host.top.toplevel) xdg_toplevel_destroy(host.top.toplevel);
  if (host.top.activated) __atomic_sub_fetch(host.activations, 1u, __ATOMIC_SEQ_CST);
  if (host.top.xdgSurface) xdg_surface_destroy(host.top.xdgSurface);
  if (host.top.fractional) wp_fractional_scale_v1_destroy(host.top.fractional);
  if (host.top.viewport) wp_viewport_destroy(host.top.viewport);
  if (host.top.surface) wl_surface_destroy(host.top.surface);
  host.top = Toplevel{};
  wl_display_flush(host.globals.display);
}

void outputRemoved(void*, int index) {
  if (host.mode != SaverMode::Window && index == host.output) host.outputGone = true;
}

// The saver takes its size at creation only: a new size is a new saver.
void followResize() {
  if (!host.saver || !sizeChangeSettled(&host.wanted, host.saver)) return;
  placeBuffer(host.wantedScale);  // applies with the new saver's first frame
  host.saver = remakeSaverAt(host.saver, waylandBackend(), &host.top.saverSurface, host.wanted);
  if (!host.saver) host.closing = true;
}

void followFocus() {
  if (!host.focusLostAtMs || monotonicMs() < host.focusLostAtMs + kFocusHandoverMs) return;
  host.focusLostAtMs = 0;
  if (__atomic_load_n(host.activations, __ATOMIC_SEQ_CST) != 0) return;
  noteInput(nullptr, InputEvent{InputKind::FocusLost, 0, 0, false});
}

// Reads and dispatches what has come, waiting up to `milliseconds`; false
// when the connection is gone.
bool pumpEvents(int milliseconds) {
  wl_display* display = host.globals.display;
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd ends[3] = {{wl_display_get_fd(display), POLLIN, 0}, {stopSignalFd(), POLLIN, 0},
                    {coverWatchFd(&host.cover), POLLIN, 0}};  // a negative fd is skipped
  int ready = poll(ends, 3, milliseconds);
  if (ready > 0 && (ends[0].revents & POLLIN)) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  if (ready > 0 && ends[2].revents) followCoverWatch(&host.cover);
  return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

// How long the loop may sleep when nothing is due: until the next pending
// deadline (a focus handover, a size settling, a look at the other outputs'
// processes); a stop signal or the compositor's next event wakes it sooner.
int idleWait() {
  uint64_t now = monotonicMs();
  uint64_t due = UINT64_MAX;
  if (host.focusLostAtMs) due = host.focusLostAtMs + kFocusHandoverMs;
  if (host.wanted.dueMs && host.wanted.dueMs < due) due = host.wanted.dueMs;
  // The other outputs' processes are looked at now and then: one ended by
  // input ends this one too.
  if (processes.count > 0 && now + kChildCheckMs < due) due = now + kChildCheckMs;
  if (due == UINT64_MAX) return kNoLimit;
  return due <= now ? 0 : static_cast<int>(due - now);
}

// The frame timer as a window timer behaves (a late tick is delivered
// once), and a tick waits for the compositor to have shown the last frame.
int runLoop() {
  uint64_t nextTick = monotonicMs() + kFramePeriodMs;
  for (;;) {
    if (stopRequested() || host.outputGone || childEndedByInput(&processes)) host.closing = true;
    followFocus();
    if (!host.closing) followResize();
    if (host.closing) return host.outputGone ? kOutputGoneStatus : 0;
    uint64_t now = monotonicMs();
    // Windows covering the whole output pause the wallpaper where the
    // compositor keeps sending frame callbacks under them (sway).
    bool ticking =
        host.saver && host.saver->timerRunning && !host.top.frameDone && !host.cover.covered;
    int wait = !ticking ? idleWait() : now < nextTick ? static_cast<int>(nextTick - now) : 0;
    if (!pumpEvents(wait)) {
      report("lost the connection to the Wayland compositor");
      return 1;
    }
    now = monotonicMs();
    if (!ticking || now < nextTick) continue;
    sched_yield();  // the rest of this time slice is the desktop's
    askFrameDone();
    deliverTick(host.saver);
    nextTick = nextTickAfter(nextTick, now, host.saver->timerPeriodMs);
  }
}

// The key that closed the saver is released into our surface, not the
// window below: wait for it briefly before letting go.
void swallowClosingRelease() {
  uint64_t deadline = monotonicMs() + kReleaseWaitMs;
  while (host.seat.keysDown > 0 && !stopRequested()) {
    uint64_t now = monotonicMs();
    if (now >= deadline || !pumpEvents(static_cast<int>(deadline - now))) return;
  }
}

// --- One output, in this process ---------------------------------------------

int hostOutput(int output) {
  host.output = output;
  host.globals.outputRemoved = outputRemoved;
  openSeat(&host.seat, &host.globals, host.mode, noteInput, nullptr);
  if (host.mode == SaverMode::FullScreen)
    placeSeat(&host.seat, &host.globals.outputs[output], host.pointerStart);
  openToplevel();
  host.cover = CoverWatch{SwayIpc{-1, ""}, "", false, false, false};
  if (host.wallpaper) startCoverWatch(&host.cover, host.globals.outputs[output].connector);
  int status = runLoop();
  if (status == 0) swallowClosingRelease();
  endCoverWatch(&host.cover);
  closeToplevel();
  closeSeat(&host.seat);
  // The connection and EGL's hold on it stay until the process ends:
  // letting EGL go unloads Mesa's driver and strands its allocations.
  wl_display_flush(host.globals.display);
  return status;
}

int runWallpaper() {
  if (!host.globals.layerShell) {
    report("--wallpaper needs a compositor with layer-shell (sway, Hyprland, KWin...); on X11, "
           "-root draws on the desktop");
    return 1;
  }
  return watchOutputs(&processes, &host.globals, hostOutput, true, pumpEvents);
}

}  // namespace

int runWayland(const WaylandRequest& request) {
  host = Host{};
  host.cover.ipc.fd = -1;  // watching nothing
  host.mode = request.wallpaper ? SaverMode::ForeignWindow : request.mode;
  host.wallpaper = request.wallpaper;
  host.wallpaperLayer = request.wallpaperLayer;
  std::string why;
  if (!connectWayland(&host.globals, &why)) {
    report(why);
    return 1;
  }
  bool overlay = request.mode == SaverMode::FullScreen && !request.xdgFullScreen;
  host.layered = host.globals.layerShell && (request.wallpaper || overlay);
  void* shared = mmap(nullptr, sizeof(unsigned), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  static unsigned ownActivations = 0;
  host.activations = shared != MAP_FAILED ? static_cast<unsigned*>(shared) : &ownActivations;
  if (host.mode != SaverMode::Window && host.globals.outputCount == 0) {
    report("the Wayland compositor has no output to cover");
    disconnectWayland(&host.globals);
    return 1;
  }
  if (request.wallpaper) return runWallpaper();
  host.pointerStart = sharedPointerReference();
  // Overlays go with their outputs and come back with them: the first
  // process watches, as the wallpaper's does.
  if (host.mode == SaverMode::FullScreen && host.layered)
    return watchOutputs(&processes, &host.globals, hostOutput, false, pumpEvents);
  processes = OutputProcesses{};
  if (host.mode == SaverMode::FullScreen) startOutputProcesses(&processes, &host.globals, hostOutput);
  int status = hostOutput(0);
  // This output went away: the others carry on until input or their end.
  while (status == kOutputGoneStatus && childrenRunning(&processes) && !stopRequested()) {
    timespec pause{0, 20000000};
    nanosleep(&pause, nullptr);
  }
  endChildren(&processes);
  return status == kOutputGoneStatus ? 0 : status;
}
