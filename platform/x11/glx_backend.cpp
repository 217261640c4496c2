// GLX on an X window. Windows are made by the host with a visual chosen up
// front, so a window has exactly one pixel format: its own visual. Foreign
// windows (xscreensaver's, a settings preview's) are drawn with whatever
// visual they were made with, depth buffer or not: the saver needs none.
#include "platform/x11/glx_backend.h"

#include "platform/non_windows/gl_readback.h"
#include "platform/non_windows/kept_picture.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

namespace {

// A context with the display it was made on, so that it can be destroyed
// with no window at hand.
struct GlxContext {
  Display* display;
  GLXContext context;
};

// The table's lastError takes no argument: it answers for the surface the
// backend last failed on, through this one pointer into the host's record
// (cleared when that surface's saver window goes).
const GlxSurface* failedSurface = nullptr;

void fail(GlxSurface* surface, const char* why) {
  surface->error = why;
  failedSurface = surface;
}

GlxSurface* surfaceOf(PlatformWindow* window) { return static_cast<GlxSurface*>(window->surface); }

XVisualInfo* visualInfoOf(const GlxSurface* surface) {
  XVisualInfo wanted;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.visualid = surface->visual;
  int count = 0;
  return XGetVisualInfo(surface->display, VisualIDMask, &wanted, &count);
}

bool visualDrawsOpenGL(Display* display, XVisualInfo* info) {
  int usesGl = 0, rgba = 0;
  return glXGetConfig(display, info, GLX_USE_GL, &usesGl) == 0 && usesGl &&
         glXGetConfig(display, info, GLX_RGBA, &rgba) == 0 && rgba;
}

int choosePixelFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR*) {
  GlxSurface* surface = surfaceOf(window);
  if (!surface) return 0;
  XVisualInfo* info = visualInfoOf(surface);
  bool usable = info && visualDrawsOpenGL(surface->display, info);
  if (info) XFree(info);
  if (!usable) fail(surface, "the window's visual cannot draw OpenGL");
  return usable ? 1 : 0;
}

bool setPixelFormat(PlatformWindow* window, int format) {
  return format == 1 && surfaceOf(window) != nullptr;
}

void* createContext(PlatformWindow* window) {
  GlxSurface* surface = surfaceOf(window);
  XVisualInfo* info = visualInfoOf(surface);
  if (!info) return nullptr;
  GLXContext context = glXCreateContext(surface->display, info, nullptr, True);
  XFree(info);
  if (!context) {
    fail(surface, "GLX could not create a context for the window's visual");
    return nullptr;
  }
  GlxContext* made = static_cast<GlxContext*>(std::malloc(sizeof(GlxContext)));
  if (!made) {
    glXDestroyContext(surface->display, context);
    return nullptr;
  }
  *made = GlxContext{surface->display, context};
  return made;
}

// Releasing asks GLX which display holds the current context, if any.
bool makeCurrent(PlatformWindow* window, void* context) {
  if (!window || !context) {
    Display* current = glXGetCurrentDisplay();
    return !current || glXMakeCurrent(current, None, nullptr);
  }
  GlxSurface* surface = surfaceOf(window);
  return glXMakeCurrent(surface->display, surface->window,
                        static_cast<GlxContext*>(context)->context);
}

void deleteContext(void* context) {
  if (!context) return;
  GlxContext* made = static_cast<GlxContext*>(context);
  glXDestroyContext(made->display, made->context);
  std::free(made);
}

bool backBufferKept(GlxSurface* surface) {
  if (surface->hasBufferAge < 0) {
    const char* extensions =
        glXQueryExtensionsString(surface->display, DefaultScreen(surface->display));
    surface->hasBufferAge = extensions && std::strstr(extensions, "GLX_EXT_buffer_age") ? 1 : 0;
  }
  // NOTE: no way to ask without buffer age; the drivers without it (Mesa's
  // on Xvfb) copy on swap, so the picture is taken as kept.
  if (!surface->hasBufferAge) return true;
  unsigned int age = 0;
  glXQueryDrawable(surface->display, surface->window, GLX_BACK_BUFFER_AGE_EXT, &age);
  return age == 1;
}

bool swapGlx(void* surface) {
  GlxSurface* glx = static_cast<GlxSurface*>(surface);
  glXSwapBuffers(glx->display, glx->window);
  return true;
}

bool keptGlx(void* surface) { return backBufferKept(static_cast<GlxSurface*>(surface)); }

bool swapBuffers(PlatformWindow* window) {
  GlxSurface* surface = surfaceOf(window);
  return swapKeepingPicture(&surface->picture, surface->restoreAlways, window->width,
                            window->height, PictureSwap{swapGlx, keptGlx, surface});
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return surfaceOf(window) && readBackBuffer(window->width, window->height, rgba);
}

// The surface record stays the host's; only what this saver window used of
// it goes.
void destroySurface(PlatformWindow* window) {
  GlxSurface* surface = surfaceOf(window);
  if (surface) {
    releasePicture(&surface->picture);
    surface->picture.restoring = false;
    if (failedSurface == surface) failedSurface = nullptr;
  }
  window->surface = nullptr;
}

const char* lastError() { return failedSurface ? failedSurface->error : nullptr; }

const SurfaceBackend kGlx = {
    "GLX",         choosePixelFormat, setPixelFormat, createContext,  makeCurrent,
    deleteContext, swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

GlxSurface glxSurfaceOn(Display* display, Window window, VisualID visual) {
  return GlxSurface{display, window, visual, false, -1, nullptr, KeptPicture{false, nullptr, 0, 0}};
}

const SurfaceBackend* glxBackend() { return &kGlx; }

XVisualInfo* chooseSaverVisual(Display* display) {
  int wanted[] = {GLX_RGBA,      GLX_DOUBLEBUFFER, GLX_RED_SIZE,   8, GLX_GREEN_SIZE, 8,
                  GLX_BLUE_SIZE, 8,                GLX_DEPTH_SIZE, 16, None};
  return glXChooseVisual(display, DefaultScreen(display), wanted);
}
