// The saver window's life on systems without Windows, and the one record
// of the process's saver windows: one at most, as Windows' library keeps.
#include "platform/non_windows/saver_window.h"

#include "platform/os.h"

#include "platform/non_windows/backend.h"

#include <cstdlib>

namespace {

// The calls that make a saver window take no data pointer of the host's,
// so the process's one record of them is this file's.
struct SaverWindows {
  HWND current;  // the saver window there is, or null
};

SaverWindows saverWindows = {nullptr};

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND createSaverWindow(const SurfaceBackend* backend, int width, int height) {
  return createSaverWindowOn(backend, nullptr, width, height);
}

HWND createSaverWindowOn(const SurfaceBackend* backend, void* surface, int width, int height) {
  if (saverWindows.current || width <= 0 || height <= 0) return nullptr;
  HWND window = static_cast<HWND>(std::calloc(1, sizeof(PlatformWindow)));
  if (!window) return nullptr;
  window->backend = backend;
  window->surface = surface;
  window->width = width;
  window->height = height;
  window->deviceContext.window = window;
  saverWindows.current = window;
  ScreenSaverProc(window, WM_CREATE, 0, 0);
  return window;
}

bool deliverTick(HWND window) {
  if (!window->timerRunning) return false;
  ScreenSaverProc(window, WM_TIMER, window->timerId, 0);
  return true;
}

bool saverHasContext(HWND window) { return window->contextsCreated > 0; }

bool readPresentedFrame(HWND window, uint8_t* rgba) {
  return window->pixelFormat != 0 && window->backend->readPixels(window, rgba);
}

void destroySaverWindow(HWND window) {
  ScreenSaverProc(window, WM_DESTROY, 0, 0);
  window->backend->destroySurface(window);
  if (saverWindows.current == window) saverWindows.current = nullptr;
  std::free(window);
}

void resetSaverWindows() {
  if (saverWindows.current) destroySaverWindow(saverWindows.current);
  saverWindows = SaverWindows{nullptr};
}
