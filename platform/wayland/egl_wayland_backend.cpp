// EGL on Wayland. Mesa offers no configuration that preserves the buffer on
// a swap, so the picture is kept by copy wherever EGL_EXT_buffer_age says
// the new back buffer is not the last frame.
#include "platform/wayland/egl_wayland_backend.h"

#include "platform/non_windows/egl_configs.h"
#include "platform/non_windows/gl_readback.h"
#include "platform/non_windows/kept_picture.h"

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

const int kMaxConfigs = 256;

struct WaylandEgl {
  wl_display* connection;  // the one the EGL display was made for
  EGLDisplay display;
  EGLConfig configs[kMaxConfigs];
  EGLint configCount;
  bool hasBufferAge;
  // Set through forceWaylandPictureRestore; neither opening the display nor destroying a surface
  // resets it.
  bool restoreAlways;
  const char* error;
  KeptPicture picture;
  EGLConfig config;    // of the saver window's surface (one saver window a process)
  EGLSurface surface;
};

WaylandEgl egl = {nullptr, EGL_NO_DISPLAY, {},      0, false,         false,
                  nullptr, {false, nullptr, 0, 0}, nullptr, EGL_NO_SURFACE};

WaylandSurface* hostSurfaceOf(PlatformWindow* window) {
  return static_cast<WaylandSurface*>(window->surface);
}

bool openDisplay(wl_display* connection) {
  // The display is opened once and then reused, but only for the connection it was made for. After
  // a failed open the field stays unset, so the next call tries again.
  if (egl.display != EGL_NO_DISPLAY) return egl.connection == connection;
  EGLDisplay display = openEglDisplay(EGL_PLATFORM_WAYLAND_KHR, connection, EGL_WINDOW_BIT,
                                      egl.configs, kMaxConfigs, &egl.configCount, &egl.error);
  if (display == EGL_NO_DISPLAY) return false;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  egl.hasBufferAge = extensions && std::strstr(extensions, "EGL_EXT_buffer_age");
  egl.connection = connection;
  egl.display = display;
  return true;
}

int choosePixelFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* descriptor) {
  WaylandSurface* host = hostSurfaceOf(window);
  if (!host || !openDisplay(host->display)) return 0;
  return closestEglConfig(egl.display, egl.configs, egl.configCount, descriptor);
}

bool setPixelFormat(PlatformWindow* window, int format) {
  WaylandSurface* host = hostSurfaceOf(window);
  // Format numbers start at 1, because 0 means failure in choosePixelFormat: format 1 is
  // configs[0], and configCount is the last valid number.
  if (!host || !openDisplay(host->display) || format < 1 || format > egl.configCount) return false;
  egl.config = egl.configs[format - 1];
  // The host's EGL window takes the saver's size before the surface is made on it, so drawing
  // starts at the right size.
  wl_egl_window_resize(host->eglWindow, window->width, window->height, 0, 0);
  egl.surface = eglCreateWindowSurface(egl.display, egl.config,
                                       reinterpret_cast<EGLNativeWindowType>(host->eglWindow),
                                       nullptr);
  if (egl.surface != EGL_NO_SURFACE) return true;
  egl.error = "EGL: the window surface could not be created";
  return false;
}

void* createContext(PlatformWindow*) {
  // EGL's default client API is OpenGL ES, so desktop OpenGL must be bound before the context is
  // created.
  if (egl.surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  EGLContext context = eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    egl.error = "EGL: no desktop OpenGL context";
    return nullptr;
  }
  return context;
}

bool makeCurrent(PlatformWindow* window, void* context) {
  // A null window or context releases whatever is current on this thread.
  if (!window || !context)
    return eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (!eglMakeCurrent(egl.display, egl.surface, egl.surface, static_cast<EGLContext>(context)))
    return false;
  // Interval 1 would block in the swap while the surface is hidden, and
  // input would wait with it.
  eglSwapInterval(egl.display, 0);
  return true;
}

void deleteContext(void* context) {
  eglDestroyContext(egl.display, static_cast<EGLContext>(context));
}

bool bufferKept(void*) {
  if (!egl.hasBufferAge) return false;
  // Age 1 means the back buffer holds the frame just swapped. With 2 it is one frame older, and
  // with 0 its content is undefined, so both count as not kept, as does a missing extension.
  EGLint age = 0;
  eglQuerySurface(egl.display, egl.surface, EGL_BUFFER_AGE_EXT, &age);
  return age == 1;
}

bool swapSurface(void*) { return eglSwapBuffers(egl.display, egl.surface); }

bool swapBuffers(PlatformWindow* window) {
  return swapKeepingPicture(&egl.picture, egl.restoreAlways, window->width, window->height,
                            PictureSwap{swapSurface, bufferKept, nullptr});
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return window->surface && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  // The display and its configurations stay open for a later window; only the kept picture and the
  // surface go.
  releasePicture(&egl.picture);
  egl.picture.restoring = false;
  if (egl.surface != EGL_NO_SURFACE) eglDestroySurface(egl.display, egl.surface);
  egl.surface = EGL_NO_SURFACE;
  // Once this is null, readPixels and both pixel format calls fail for the window.
  window->surface = nullptr;  // the host's, which it keeps
}

const char* lastError() { return egl.error; }

const SurfaceBackend kWayland = {
    "Wayland EGL", choosePixelFormat, setPixelFormat, createContext,  makeCurrent,
    deleteContext, swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

const SurfaceBackend* waylandBackend() { return &kWayland; }

void forceWaylandPictureRestore(bool always) { egl.restoreAlways = always; }
