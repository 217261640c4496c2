// The roles' listeners (configure, close, activation) and how each role is
// set up: the toplevel's title and full screen, the layer's anchors, layer
// and keyboard.
#include "platform/wayland/surface_roles.h"

#include "platform/non_windows/tick_schedule.h"
#include "platform/wayland/host_state.h"
#include "wlr-layer-shell-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

namespace {

WaylandHost* hostOf(void* data) { return static_cast<WaylandHost*>(data); }

void topConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  WaylandHost* host = hostOf(data);
  host->surface.configuredWidth = width;
  host->surface.configuredHeight = height;
  bool activated = false;
  for (uint32_t* state = static_cast<uint32_t*>(states->data);
       reinterpret_cast<char*>(state) < static_cast<char*>(states->data) + states->size; ++state)
    activated = activated || *state == XDG_TOPLEVEL_STATE_ACTIVATED;
  if (noteActivated(&host->focus, activated, monotonicMs()))
    noteInput(host, InputEvent{InputKind::FocusGained, 0, 0, false});
}

void topClose(void* data, xdg_toplevel*) {
  noteInput(data, InputEvent{InputKind::CloseRequest, 0, 0, false});
}

// xdg_wm_base is bound at version 1: bounds and capabilities never come.
const xdg_toplevel_listener kToplevelListener = {topConfigure, topClose, nullptr, nullptr};

void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  hostOf(data)->surface.configured = true;
  followSize(hostOf(data));
}

const xdg_surface_listener kSurfaceListener = {surfaceConfigure};

void layerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
  WaylandHost* host = hostOf(data);
  host->surface.configuredWidth = static_cast<int>(width);
  host->surface.configuredHeight = static_cast<int>(height);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  host->surface.configured = true;
  followSize(host);
}

// The compositor took the layer away (its output went, say): this
// output's saver ends, as when the output goes.
void layerClosed(void* data, zwlr_layer_surface_v1*) { hostOf(data)->outputGone = true; }

const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

// Full screen as saver and lock programs do it on layer-shell: above
// panels and notifications, over the whole output, with the keyboard to
// itself. The wallpaper: below every window, taking no keys, in the bottom
// layer unless asked, so above the background layer's own programs
// (swaybg). It keeps out of the strips bars reserve (an exclusive zone of
// 0) rather than going under them: a bar may share its layer (swaybar's is
// the bottom one), and compositors stack two surfaces of one layer each
// its own way (sway 1.7 the older on top, sway 1.10 the newer).
void openLayer(WaylandHost* host) {
  uint32_t layer = !host->wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                   : host->wallpaperLayer == WallpaperLayer::Background
                       ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND
                       : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
  zwlr_layer_surface_v1* surface = zwlr_layer_shell_v1_get_layer_surface(
      host->globals.layerShell, host->surface.surface, host->globals.outputs[host->output].output,
      layer, host->wallpaper ? "wallpaper" : "screensaver");
  host->layer.layer = surface;
  zwlr_layer_surface_v1_add_listener(surface, &kLayerListener, host);
  zwlr_layer_surface_v1_set_anchor(surface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(surface, 0, 0);
  // The saver covers panels too; the wallpaper leaves them their strips.
  zwlr_layer_surface_v1_set_exclusive_zone(surface, host->wallpaper ? 0 : -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(surface, host->wallpaper ? 0 : 1);
}

void openToplevel(WaylandHost* host) {
  XdgRole* role = &host->xdg;
  role->xdgSurface = xdg_wm_base_get_xdg_surface(host->globals.shell, host->surface.surface);
  xdg_surface_add_listener(role->xdgSurface, &kSurfaceListener, host);
  role->toplevel = xdg_surface_get_toplevel(role->xdgSurface);
  xdg_toplevel_add_listener(role->toplevel, &kToplevelListener, host);
  bool background = host->backgroundWidth > 0;
  xdg_toplevel_set_app_id(role->toplevel, background ? kGnomeBackgroundAppId : "wisps");
  if (background) {
    // Its size and no other: the Shell neither maximizes nor resizes it.
    xdg_toplevel_set_min_size(role->toplevel, host->backgroundWidth, host->backgroundHeight);
    xdg_toplevel_set_max_size(role->toplevel, host->backgroundWidth, host->backgroundHeight);
    // Behind the windows, clicks go through it to the desktop.
    wl_region* nothing = wl_compositor_create_region(host->globals.compositor);
    wl_surface_set_input_region(host->surface.surface, nothing);
    wl_region_destroy(nothing);
  }
  if (host->mode == SaverMode::FullScreen) {
    xdg_toplevel_set_title(role->toplevel, "Screen Saver");
    xdg_toplevel_set_fullscreen(role->toplevel, host->globals.outputs[host->output].output);
  } else {
    xdg_toplevel_set_title(role->toplevel, "Wisps");
  }
}

}  // namespace

void openRole(WaylandHost* host) {
  if (host->layered)
    openLayer(host);
  else
    openToplevel(host);
  wl_surface_commit(host->surface.surface);
}

void closeRole(WaylandHost* host) {
  if (host->layer.layer) zwlr_layer_surface_v1_destroy(host->layer.layer);
  host->layer = LayerRole{};
  if (host->xdg.toplevel) xdg_toplevel_destroy(host->xdg.toplevel);
  dropActivation(&host->focus);
  if (host->xdg.xdgSurface) xdg_surface_destroy(host->xdg.xdgSurface);
  host->xdg = XdgRole{};
}
