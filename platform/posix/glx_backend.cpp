// GLX on an X window. Windows are made by the host with a visual chosen up
// front, so a window has exactly one pixel format: its own visual. Foreign
// windows (xscreensaver's, a settings preview's) are drawn with whatever
// visual they were made with, depth buffer or not: the saver needs none.
#include "platform/posix/glx_surface.h"
#include "platform/posix/gl_readback.h"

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
  bool restoring;    // the driver was found not to keep the back buffer
  uint8_t* picture;  // the copy made before each swap when restoring
};

GlxState glx = {nullptr, nullptr, nullptr, false, false, nullptr};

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

// Puts every piece of state that drawing pixels touches in a plain state,
// and back afterwards, so the saver's cycle never sees the copy.
void beginPixelCopy(PlatformWindow* window) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, window->width, window->height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  glRasterPos2f(-1.0f, -1.0f);
}

void endPixelCopy() {
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopClientAttrib();
  glPopAttrib();
}

// Where the driver does not keep the back buffer, the picture is read
// before each swap and drawn back after it. The copy is made once, at the
// window's size, and only on such drivers.
bool snapshotPicture(PlatformWindow* window) {
  if (!glx.picture) {
    glx.picture = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(window->width) * window->height * 4));
    if (!glx.picture) return false;
  }
  beginPixelCopy(window);
  glReadPixels(0, 0, window->width, window->height, GL_RGBA, GL_UNSIGNED_BYTE, glx.picture);
  endPixelCopy();
  return true;
}

void restorePicture(PlatformWindow* window) {
  beginPixelCopy(window);
  glDrawPixels(window->width, window->height, GL_RGBA, GL_UNSIGNED_BYTE, glx.picture);
  endPixelCopy();
}

bool swapBuffers(PlatformWindow* window) {
  GlxSurface* surface = surfaceOf(window);
  bool copying = (glx.restoreAlways || glx.restoring) && snapshotPicture(window);
  glXSwapBuffers(surface->display, surface->window);
  // Found out after the first swap that loses it: copied from the next on.
  if (!glx.restoring && !glx.restoreAlways && !backBufferKept(surface)) glx.restoring = true;
  if (copying) restorePicture(window);
  return true;
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return surfaceOf(window) && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  std::free(glx.picture);
  glx.picture = nullptr;
  glx.restoring = false;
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
