// The Wayland drawing backend: EGL on a wl_egl_window of the host's.
#pragma once

#include "platform/non_windows/backend.h"
#include "platform/non_windows/kept_picture.h"

struct wl_display;
struct wl_egl_window;

/// What the host hands the saver window: its connection and the EGL window
/// of its surface, which the backend sizes to the saver window. The rest is
/// the backend's, for this window: set from its pixel format on, cleared
/// when its surface is destroyed.
struct WaylandSurface {
  wl_display* display;
  wl_egl_window* eglWindow;
  void* eglConfig;     // EGLConfig
  void* eglSurface;    // EGLSurface
  KeptPicture picture;
};

/// EGL's Wayland platform, a desktop OpenGL compatibility context, 8 bits
/// per colour and an alpha written opaque (the host marks the surface
/// opaque too), swap interval 0 (the saver paces itself), and the picture
/// kept by copying it across each swap where the compositor's buffers do
/// not keep it.
const SurfaceBackend* waylandBackend();

/// Copies the picture across every swap, as where buffers are never kept.
void forceWaylandPictureRestore(bool always);
