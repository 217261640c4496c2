// The saver surface's listeners (the outputs it enters and leaves, its
// fractional scale, the frame shown) and the saver made, and made again,
// at the size in pixels the scale gives.
#include "platform/wayland/saver_surface.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/non_windows/saver_window.h"
#include "platform/wayland/host_state.h"
#include "platform/wayland/output_scale.h"
#include "fractional-scale-client-protocol.h"
#include "viewporter-client-protocol.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdint>
#include <string>

namespace {

WaylandHost* hostOf(void* data) { return static_cast<WaylandHost*>(data); }

// The viewport shows whatever buffer is there at the logical size, so no
// buffer is ever larger than the configure, even before the saver is made
// again at a new size; without one, the buffer scale says how to shrink.
void placeBuffer(SaverSurface* surface, int scale) {
  if (surface->viewport) {
    wp_viewport_set_destination(surface->viewport, surface->logicalWidth, surface->logicalHeight);
  } else if (scale != surface->bufferScale) {
    wl_surface_set_buffer_scale(surface->surface, scale);
    surface->bufferScale = scale;
  }
}

// The buffers have an alpha channel, written opaque (egl_wayland_backend):
// the compositor is told so, whatever size the surface takes (it ignores
// what lies outside the surface), and need not blend it.
void markOpaque(wl_compositor* compositor, wl_surface* surface) {
  wl_region* everywhere = wl_compositor_create_region(compositor);
  wl_region_add(everywhere, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(surface, everywhere);
  wl_region_destroy(everywhere);
}

void makeSaver(WaylandHost* host, int width, int height) {
  SaverSurface* surface = &host->surface;
  surface->eglWindow = wl_egl_window_create(surface->surface, width, height);
  surface->egl = WaylandSurface{host->globals.display, surface->eglWindow, nullptr, nullptr, {}};
  host->saver = createSaverWindowOn(waylandBackend(), &surface->egl, width, height);
  if (!host->saver || !saverHasContext(host->saver)) {
    const char* why = waylandBackend()->lastError();
    report(std::string("no OpenGL context: ") + (why ? why : "unknown reason"));
    host->closing = true;
  }
  host->wanted = SettlingSize{width, height, 0};
}

// The compositor shows the last frame: the next may be drawn. It stops
// saying so while nothing can see the surface, and drawing stops with it.
void frameShown(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  SaverSurface* surface = &hostOf(data)->surface;
  if (callback == surface->frameDone) surface->frameDone = nullptr;
}

const wl_callback_listener kFrameListener = {frameShown};

int outputIndex(const WaylandGlobals& globals, wl_output* output) {
  for (int i = 0; i < globals.outputCount; ++i)
    if (globals.outputs[i].output == output) return i;
  return -1;
}

void surfaceEnter(void* data, wl_surface*, wl_output* output) {
  WaylandHost* host = hostOf(data);
  int index = outputIndex(host->globals, output);
  if (index < 0) return;
  host->surface.enteredOutputs |= 1u << index;
  followSize(host);
}

void surfaceLeave(void* data, wl_surface*, wl_output* output) {
  WaylandHost* host = hostOf(data);
  int index = outputIndex(host->globals, output);
  if (index < 0) return;
  host->surface.enteredOutputs &= ~(1u << index);
  followSize(host);
}

// The compositor is bound at version 4 at most: the preferred scale and
// transform that a newer libwayland's listener also holds never come.
wl_surface_listener surfaceOutputs() {
  wl_surface_listener listener{};
  listener.enter = surfaceEnter;
  listener.leave = surfaceLeave;
  return listener;
}
const wl_surface_listener kSurfaceOutputs = surfaceOutputs();

void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  hostOf(data)->surface.preferredScale120 = static_cast<int>(scale);
  followSize(hostOf(data));
}

const wp_fractional_scale_v1_listener kFractionalListener = {preferredScale};

}  // namespace

void openSurface(WaylandHost* host) {
  SaverSurface* surface = &host->surface;
  surface->surface = wl_compositor_create_surface(host->globals.compositor);
  wl_surface_add_listener(surface->surface, &kSurfaceOutputs, host);
  markOpaque(host->globals.compositor, surface->surface);
  surface->bufferScale = 1;
  if (!host->globals.viewporter) return;
  surface->viewport = wp_viewporter_get_viewport(host->globals.viewporter, surface->surface);
  if (!host->globals.fractionalScale) return;
  surface->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
      host->globals.fractionalScale, surface->surface);
  wp_fractional_scale_v1_add_listener(surface->fractional, &kFractionalListener, host);
}

void followSize(WaylandHost* host) {
  SaverSurface* surface = &host->surface;
  if (!surface->configured) return;
  // The extension's window is a window of the size asked until the Shell
  // configures another.
  bool background = host->backgroundWidth > 0;
  bool window = host->mode == SaverMode::Window || background;
  bool unsized = surface->configuredWidth <= 0 || surface->configuredHeight <= 0;
  int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  if (!placedSize(background && unsized ? host->backgroundWidth : surface->configuredWidth,
                  background && unsized ? host->backgroundHeight : surface->configuredHeight,
                  window ? nullptr : &host->globals.outputs[host->output], &width, &height))
    return;
  surface->logicalWidth = width;
  surface->logicalHeight = height;
  int scale = integerScale(host->globals.outputs, host->globals.outputCount,
                           surface->enteredOutputs, window ? -1 : host->output);
  bufferPixelSize(width, height, surface->viewport ? surface->preferredScale120 : 0, scale,
                  &pixelWidth, &pixelHeight);
  if (!surface->eglWindow) {
    placeBuffer(surface, scale);
    makeSaver(host, pixelWidth, pixelHeight);
    host->wantedScale = scale;
    return;
  }
  if (surface->viewport) placeBuffer(surface, scale);
  noteWantedSize(&host->wanted, pixelWidth, pixelHeight);
  host->wantedScale = scale;
  // The answer goes now, not with the next frame: a compositor waits for
  // it before showing the change, and the next frame may be waiting for
  // the surface to be shown.
  wl_surface_commit(surface->surface);
}

void followResize(WaylandHost* host) {
  if (!host->saver || !sizeChangeSettled(&host->wanted, host->saver)) return;
  placeBuffer(&host->surface, host->wantedScale);  // applies with the new saver's first frame
  host->saver = remakeSaverAt(host->saver, waylandBackend(), &host->surface.egl, host->wanted);
  if (!host->saver) host->closing = true;
}

void askFrameDone(WaylandHost* host) {
  host->surface.frameDone = wl_surface_frame(host->surface.surface);
  wl_callback_add_listener(host->surface.frameDone, &kFrameListener, host);
}

void closeSaver(WaylandHost* host) {
  if (host->saver) destroySaverWindow(host->saver);
  host->saver = nullptr;
  if (host->surface.eglWindow) wl_egl_window_destroy(host->surface.eglWindow);
  host->surface.eglWindow = nullptr;
  if (host->surface.frameDone) wl_callback_destroy(host->surface.frameDone);
  host->surface.frameDone = nullptr;
}

void closeSurface(WaylandHost* host) {
  SaverSurface* surface = &host->surface;
  if (surface->fractional) wp_fractional_scale_v1_destroy(surface->fractional);
  if (surface->viewport) wp_viewport_destroy(surface->viewport);
  if (surface->surface) wl_surface_destroy(surface->surface);
  *surface = SaverSurface{};
  wl_display_flush(host->globals.display);
}
