// The saver's one wl_surface, whatever its role: the viewport and
// fractional scale where offered, the outputs it is on, the EGL window the
// saver draws in, the size it follows and the frame callback that paces it.
#pragma once

#include "platform/wayland/egl_wayland_backend.h"

struct wl_callback;
struct wl_egl_window;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct WaylandHost;

struct SaverSurface {
  wl_surface* surface;
  wp_viewport* viewport;               // where offered: the buffer shown at the logical size
  wp_fractional_scale_v1* fractional;  // where offered, with the viewport
  wl_egl_window* eglWindow;
  WaylandSurface egl;  // what the saver window is made on
  bool configured;
  wl_callback* frameDone;  // asked for with the last frame; null once it came
  int configuredWidth;     // from the last configure; 0 when the client may choose
  int configuredHeight;
  int logicalWidth;  // the size the compositor places, in its units
  int logicalHeight;
  unsigned enteredOutputs;  // a bit for each output index the surface is on
  int preferredScale120;    // fractional-scale's, in 120ths; 0 until told
  int bufferScale;          // set_buffer_scale's, without a viewport
};

/// The surface, and the scale it is shown at; a role is given it next.
void openSurface(WaylandHost* host);
/// A configure was acknowledged, or the outputs or scale changed: the saver
/// is made at once the first time, later once the new size holds.
void followSize(WaylandHost* host);
/// The saver takes its size at creation only: a size that held is a new saver.
void followResize(WaylandHost* host);
/// Asks to hear when this frame is shown; the swap that draws it commits
/// the request.
void askFrameDone(WaylandHost* host);
/// The saver window, its EGL window and the frame callback: before the role.
void closeSaver(WaylandHost* host);
/// The scale's objects and the surface itself: after the role.
void closeSurface(WaylandHost* host);
