// The headless backend: Mesa's surfaceless EGL platform, a desktop OpenGL
// compatibility context (the saver draws with fixed-function OpenGL 1.1) on a
// pbuffer of the client-area size. No X server is involved.
#include "platform/headless/surfaceless_backend.h"
#include "platform/non_windows/egl_context.h"
#include "platform/non_windows/gl_readback.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>

namespace {

// A window's own: its pbuffer, on its window's `surface`.
struct EglSurfaceState {
  EGLSurface surface;
  EGLConfig config;
};

// The backend table's calls carry only the window: the display, opened once
// for the process and shared by every window, is this one record.
EglDisplayState eglState = {false, EGL_NO_DISPLAY, {}, 0, nullptr};

bool openDisplay() {
  return openEglDisplayOnce(&eglState, EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                            EGL_PBUFFER_BIT);
}

EglSurfaceState* stateOf(PlatformWindow* window) {
  return static_cast<EglSurfaceState*>(window->surface);
}

int choosePixelFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR* descriptor) {
  return openDisplay() ? chooseEglFormat(&eglState, descriptor) : 0;
}

bool setPixelFormat(PlatformWindow* window, int format) {
  EGLConfig config = openDisplay() ? eglConfigOf(&eglState, format) : nullptr;
  if (!config) return false;
  EglSurfaceState* state = static_cast<EglSurfaceState*>(std::malloc(sizeof(EglSurfaceState)));
  if (!state) return false;
  state->config = config;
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
  EglSurfaceState* state = stateOf(window);
  return state ? createEglContext(&eglState, state->config) : nullptr;
}

bool makeCurrent(PlatformWindow* window, void* context) {
  if (!window || !context) return makeEglCurrent(&eglState, EGL_NO_SURFACE, nullptr);
  return makeEglCurrent(&eglState, stateOf(window)->surface, context);
}

void deleteContext(void* context) { deleteEglContext(&eglState, context); }

// A pbuffer has one colour buffer and EGL leaves it as it is on a swap, so
// the kept picture survives every presentation.
bool swapBuffers(PlatformWindow* window) {
  glFlush();
  return eglSwapBuffers(eglState.display, stateOf(window)->surface);
}

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  return window->surface && readBackBuffer(window->width, window->height, rgba);
}

void destroySurface(PlatformWindow* window) {
  EglSurfaceState* state = stateOf(window);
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
