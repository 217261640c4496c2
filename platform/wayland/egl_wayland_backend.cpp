// EGL on Wayland. Mesa offers no configuration that preserves the buffer on
// a swap, so the picture is kept by copy wherever EGL_EXT_buffer_age says
// the new back buffer is not the last frame.
#include "platform/wayland/egl_wayland_backend.h"

#include "platform/non_windows/egl_context.h"
#include "platform/non_windows/gl_readback.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <wayland-egl.h>

#include <cstring>

#ifndef EGL_BUFFER_AGE_EXT
// Implements the pixel format, context and swap calls of a SurfaceBackend with EGL, on a Wayland
// surface the host owns. Its state sits in the one global egl, so there is one display and one
// saver surface at a time. The calls build on each other: choosing or setting a format opens the
// display, setting it creates the surface, and the context needs that surface. A swap goes through
// swapKeepingPicture, which receives the real swap and the buffer-age test as callbacks. Failures
// come back as 0, false or null, some with a text for lastError.
#define EGL_BUFFER_AGE_EXT 0x313D
#endif

namespace {

struct WaylandEgl {
  wl_display* connection;  // the one the EGL display was made for
  EglDisplayState egl;
  bool hasBufferAge;
  bool restoreAlways;
};

// The backend table's calls carry only the window: the display, opened for
// the process's one connection, is this one record.
WaylandEgl wayland = {nullptr, {false, EGL_NO_DISPLAY, {}, 0, nullptr}, false, false};

WaylandSurface* hostSurfaceOf(PlatformWindow* window) {
  return static_cast<WaylandSurface*>(window->surface);
}

bool openDisplay(wl_display* connection) {
  EglDisplayState* egl = &wayland.egl;
  if (egl->display != EGL_NO_DISPLAY) return wayland.connection == connection;
  egl->opened = false;  // a connection that failed before may be another now
  if (!openEglDisplayOnce(egl, EGL_PLATFORM_WAYLAND_KHR, connection, EGL_WINDOW_BIT)) return false;
  const char* extensions = eglQueryString(egl->display, EGL_EXTENSIONS);
  wayland.hasBufferAge = extensions && std::strstr(extensions, "EGL_EXT_buffer_age");
  wayland.connection = connection;
  return true;
}

// NOTE: mutter on llvmpipe (GNOME in a virtual machine) gains memory for
// every frame of a buffer without alpha (XRGB8888), about 180 MB a second
// at 1280x720, and keeps it; with alpha (ARGB8888) it stays flat. So the
// saver asks for alpha here, writes it opaque before each swap, and the
// host marks the surface opaque.
int choosePixelFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* descriptor) {
  WaylandSurface* host = hostSurfaceOf(window);
  if (!host || !openDisplay(host->display)) return 0;
  PIXELFORMATDESCRIPTOR withAlpha = *descriptor;
  withAlpha.cAlphaBits = 8;
  return chooseEglFormat(&wayland.egl, &withAlpha);
}

bool setPixelFormat(PlatformWindow* window, int format) {
  WaylandSurface* host = hostSurfaceOf(window);
  if (!host || !openDisplay(host->display)) return false;
  EGLConfig config = eglConfigOf(&wayland.egl, format);
  if (!config) return false;
  wl_egl_window_resize(host->eglWindow, window->width, window->height, 0, 0);
  EGLSurface surface = eglCreateWindowSurface(
      wayland.egl.display, config, reinterpret_cast<EGLNativeWindowType>(host->eglWindow), nullptr);
  if (surface == EGL_NO_SURFACE) {
    wayland.egl.error = "EGL: the window surface could not be created";
    return false;
  }
  host->eglConfig = config;
  host->eglSurface = surface;
  return true;
}

void* createContext(PlatformWindow* window) {
  WaylandSurface* host = hostSurfaceOf(window);
  if (!host || !host->eglSurface) return nullptr;
  return createEglContext(&wayland.egl, host->eglConfig);
}

bool makeCurrent(PlatformWindow* window, void* context) {
  if (!window || !context) return makeEglCurrent(&wayland.egl, EGL_NO_SURFACE, nullptr);
  if (!makeEglCurrent(&wayland.egl, hostSurfaceOf(window)->eglSurface, context)) return false;
  // Interval 1 would block in the swap while the surface is hidden, and
  // input would wait with it.
  eglSwapInterval(wayland.egl.display, 0);
  return true;
}

void deleteContext(void* context) { deleteEglContext(&wayland.egl, context); }

bool bufferKept(void* surface) {
  if (!wayland.hasBufferAge) return false;
  EGLint age = 0;
  eglQuerySurface(wayland.egl.display, surface, EGL_BUFFER_AGE_EXT, &age);
  return age == 1;
}

bool swapSurface(void* surface) { return eglSwapBuffers(wayland.egl.display, surface); }

// Only the alpha channel is written: the picture's colours never read the
// buffer's alpha (every blend takes the drawn colour's), so they stay as
// they are. The core never changes the colour mask.
void makeAlphaOpaque() {
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0, 0, 0, 1);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

bool swapBuffers(PlatformWindow* window) {
  WaylandSurface* host = hostSurfaceOf(window);
  makeAlphaOpaque();
  return swapKeepingPicture(&host->picture, wayland.restoreAlways, window->width, window->height,
                            PictureSwap{swapSurface, bufferKept, host->eglSurface});
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return window->surface && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  WaylandSurface* host = hostSurfaceOf(window);
  if (!host) return;
  releasePicture(&host->picture);
  host->picture.restoring = false;
  if (host->eglSurface) eglDestroySurface(wayland.egl.display, host->eglSurface);
  host->eglSurface = nullptr;
  host->eglConfig = nullptr;
  window->surface = nullptr;  // the host's, which it keeps
}

const char* lastError() { return wayland.egl.error; }

const SurfaceBackend kWayland = {
    "Wayland EGL", choosePixelFormat, setPixelFormat, createContext,  makeCurrent,
    deleteContext, swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

const SurfaceBackend* waylandBackend() { return &kWayland; }

void forceWaylandPictureRestore(bool always) { wayland.restoreAlways = always; }
