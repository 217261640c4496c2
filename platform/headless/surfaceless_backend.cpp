// The headless backend: Mesa's surfaceless EGL platform, a desktop OpenGL
// compatibility context (the saver draws with fixed-function OpenGL 1.1) on a
// pbuffer of the client-area size. No X server is involved.
#include "platform/headless/surfaceless_backend.h"
#include "platform/non_windows/egl_configs.h"
#include "platform/non_windows/gl_readback.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>

namespace {

const int kMaxConfigs = 256;

struct EglDisplayState {
  bool tried;
  EGLDisplay display;
  EGLConfig configs[kMaxConfigs];
  EGLint configCount;
  const char* error;
};

struct EglSurfaceState {
  EGLSurface surface;
  EGLConfig config;
};

// The backend table's calls carry only the window, whose surface is the
// pbuffer's: the display, opened once for the process, is this one record.
EglDisplayState eglState = {false, EGL_NO_DISPLAY, {}, 0, nullptr};

bool openDisplay() {
  if (eglState.tried) return eglState.display != EGL_NO_DISPLAY;
  eglState.tried = true;
  EGLDisplay display =
      openEglDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, EGL_PBUFFER_BIT,
                     eglState.configs, kMaxConfigs, &eglState.configCount, &eglState.error);
  if (display == EGL_NO_DISPLAY) return false;
  eglState.display = display;
  return true;
}

int choosePixelFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (!openDisplay()) return 0;
  return closestEglConfig(eglState.display, eglState.configs, eglState.configCount, descriptor);
}

bool setPixelFormat(PlatformWindow* window, int format) {
  if (!openDisplay() || format < 1 || format > eglState.configCount) return false;
  EglSurfaceState* state = static_cast<EglSurfaceState*>(std::malloc(sizeof(EglSurfaceState)));
  if (!state) return false;
  state->config = eglState.configs[format - 1];
  const EGLint size[] = {EGL_WIDTH, window->width, EGL_HEIGHT, window->height, EGL_NONE};
  state->surface = eglCreatePbufferSurface(eglState.display, state->config, size);
  if (state->surface == EGL_NO_SURFACE) {
    eglState.error = "EGL: the pbuffer could not be created";
    std::free(state);
    return false;
  }
  window->surface = state;
  return true;
}

void* createContext(PlatformWindow* window) {
  EglSurfaceState* state = static_cast<EglSurfaceState*>(window->surface);
  if (!state || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  EGLContext context = eglCreateContext(eglState.display, state->config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    eglState.error = "EGL: no desktop OpenGL context";
    return nullptr;
  }
  return context;
}

bool makeCurrent(PlatformWindow* window, void* context) {
  if (!window || !context)
    return eglMakeCurrent(eglState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EglSurfaceState* state = static_cast<EglSurfaceState*>(window->surface);
  return eglMakeCurrent(eglState.display, state->surface, state->surface,
                        static_cast<EGLContext>(context));
}

void deleteContext(void* context) {
  eglDestroyContext(eglState.display, static_cast<EGLContext>(context));
}

// A pbuffer has one colour buffer and EGL leaves it as it is on a swap, so
// the kept picture survives every presentation.
bool swapBuffers(PlatformWindow* window) {
  EglSurfaceState* state = static_cast<EglSurfaceState*>(window->surface);
  glFlush();
  return eglSwapBuffers(eglState.display, state->surface);
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return window->surface && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  EglSurfaceState* state = static_cast<EglSurfaceState*>(window->surface);
  if (!state) return;
  eglDestroySurface(eglState.display, state->surface);
  std::free(state);
  window->surface = nullptr;
}

const char* lastError() { return eglState.error; }

const SurfaceBackend kHeadless = {
    "headless EGL", choosePixelFormat, setPixelFormat, createContext, makeCurrent,
    deleteContext,  swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

const SurfaceBackend* headlessBackend() { return &kHeadless; }
