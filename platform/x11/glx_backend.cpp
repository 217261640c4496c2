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

struct GlxState {
  Display* display;         // of the context made current last, while one is
  Display* contextDisplay;  // of the contexts made: the saver window's
  const char* error;
  bool restoreAlways;
  KeptPicture picture;  // copied across each swap where the driver loses it
};

GlxState glx = {nullptr, nullptr, nullptr, false, {false, nullptr, 0, 0}};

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
  if (!usable) glx.error = "the window's visual cannot draw OpenGL";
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
  if (context) glx.contextDisplay = surface->display;
  if (!context) glx.error = "GLX could not create a context for the window's visual";
  return context;
}

bool makeCurrent(PlatformWindow* window, void* context) {
  if (!window || !context) {
    if (!glx.display) return true;
    bool released = glXMakeCurrent(glx.display, None, nullptr);
    glx.display = nullptr;
    return released;
  }
  GlxSurface* surface = surfaceOf(window);
  if (!glXMakeCurrent(surface->display, surface->window, static_cast<GLXContext>(context)))
    return false;
  glx.display = surface->display;
  return true;
}

void deleteContext(void* context) {
  if (context && glx.contextDisplay)
    glXDestroyContext(glx.contextDisplay, static_cast<GLXContext>(context));
}

bool backBufferKept(GlxSurface* surface) {
  static int hasAge = -1;
  if (hasAge < 0) {
    const char* extensions =
        glXQueryExtensionsString(surface->display, DefaultScreen(surface->display));
    hasAge = extensions && std::strstr(extensions, "GLX_EXT_buffer_age") ? 1 : 0;
  }
  if (!hasAge) return true;  // no way to ask: such drivers (Mesa's on Xvfb) copy on swap
  unsigned int age = 0;
  glXQueryDrawable(surface->display, surface->window, GLX_BACK_BUFFER_AGE_EXT, &age);
  return age == 1;
}

// Where the driver does not keep the back buffer, the picture is read
// before each swap and drawn back after it; found out after the first swap
// that loses it, and copied from the next on.
bool swapBuffers(PlatformWindow* window) {
  GlxSurface* surface = surfaceOf(window);
  KeptPicture* picture = &glx.picture;
  bool copying = (glx.restoreAlways || picture->restoring) &&
                 snapshotPicture(picture, window->width, window->height);
  glXSwapBuffers(surface->display, surface->window);
  if (!picture->restoring && !glx.restoreAlways && !backBufferKept(surface))
    picture->restoring = true;
  if (copying) restorePicture(picture);
  return true;
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return surfaceOf(window) && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  releasePicture(&glx.picture);
  glx.picture.restoring = false;
  window->surface = nullptr;
}

const char* lastError() { return glx.error; }

const SurfaceBackend kGlx = {
    "GLX",         choosePixelFormat, setPixelFormat, createContext,  makeCurrent,
    deleteContext, swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

const SurfaceBackend* glxBackend() { return &kGlx; }

XVisualInfo* chooseSaverVisual(Display* display) {
  int wanted[] = {GLX_RGBA,      GLX_DOUBLEBUFFER, GLX_RED_SIZE,   8, GLX_GREEN_SIZE, 8,
                  GLX_BLUE_SIZE, 8,                GLX_DEPTH_SIZE, 16, None};
  return glXChooseVisual(display, DefaultScreen(display), wanted);
}

void forcePictureRestore(bool always) { glx.restoreAlways = always; }
