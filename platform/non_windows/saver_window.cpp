// The saver window's life on systems without Windows: one window per saver,
// as Windows' library keeps one per process, each window's messages given
// to its own saver with its own context current.
#include "platform/non_windows/saver_window.h"

#include "platform/os.h"

#include "platform/common/shared_state.h"
#include "platform/non_windows/backend.h"
#include "shell/saver_state.h"

#include <cstdlib>

namespace {

PlatformWindow** windowOf(const SaverState* saver) {
  for (PlatformWindow*& window : sharedState.saverWindows)
    if (window && window->saver == saver) return &window;
  return nullptr;
}

PlatformWindow** freeSlot() {
  for (PlatformWindow*& window : sharedState.saverWindows)
    if (!window) return &window;
  return nullptr;
}

// Its saver current, and its context where another window's is: a process
// with one saver finds both so already.
void takeTurn(PlatformWindow* window) {
  makeSaverCurrent(window->saver);
  if (window->currentContext && sharedState.currentWindow != window)
    wglMakeCurrent(&window->deviceContext, window->currentContext);
}

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND createSaverWindow(const SurfaceBackend* backend, int width, int height) {
  return createSaverWindowOn(backend, nullptr, width, height);
}

HWND createSaverWindowOn(const SurfaceBackend* backend, void* surface, int width, int height) {
  PlatformWindow** slot = freeSlot();
  if (windowOf(&currentSaver()) || !slot || width <= 0 || height <= 0) return nullptr;
  HWND window = static_cast<HWND>(std::calloc(1, sizeof(PlatformWindow)));
  if (!window) return nullptr;
  window->backend = backend;
  window->surface = surface;
  window->width = width;
  window->height = height;
  window->deviceContext.window = window;
  window->saver = &currentSaver();
  *slot = window;
  ScreenSaverProc(window, WM_CREATE, 0, 0);
  return window;
}

bool deliverTick(HWND window) {
  if (!window->timerRunning) return false;
  takeTurn(window);
  ScreenSaverProc(window, WM_TIMER, window->timerId, 0);
  return true;
}

bool saverHasContext(HWND window) { return window->contextsCreated > 0; }

bool readPresentedFrame(HWND window, uint8_t* rgba) {
  if (window->pixelFormat == 0) return false;
  takeTurn(window);
  return window->backend->readPixels(window, rgba);
}

void destroySaverWindow(HWND window) {
  takeTurn(window);
  ScreenSaverProc(window, WM_DESTROY, 0, 0);
  window->backend->destroySurface(window);
  PlatformWindow** slot = windowOf(window->saver);
  if (slot && *slot == window) *slot = nullptr;
  if (sharedState.currentWindow == window) sharedState.currentWindow = nullptr;
  std::free(window);
}

void resetSharedLayer() {
  for (PlatformWindow* window : sharedState.saverWindows)
    if (window) destroySaverWindow(window);
  clearSharedState();
}
