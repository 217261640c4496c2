// The Win32 and WGL calls of the saver, over the window's drawing backend.
#include "platform/win32_names.h"
#include "platform/common/shared_state.h"
#include "platform/non_windows/backend.h"

#include <cstdlib>

// Answers the saver's window, timer and OpenGL calls from the fields of a PlatformWindow, and
// passes the drawing ones to that window's backend. A device context is a member of its window, so
// it leads back to it and ReleaseDC has nothing to free. Order matters: a pixel format must be set
// before a context can be created or buffers swapped. Making a context current records its backend
// and window in the shared state, which a later release relies on.
HDC GetDC(HWND window) { return window ? &window->deviceContext : nullptr; }

int ReleaseDC(HWND window, HDC deviceContext) {
  return window && deviceContext == &window->deviceContext ? 1 : 0;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!window || !rect) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

// Only notes the timer in the window, which has room for one: a second call replaces the first's
// id and period, even under another id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC) {
  if (!window) return 0;
  window->timerRunning = true;
  window->timerId = id;
  window->timerPeriodMs = periodMs;
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  if (!window || !window->timerRunning || window->timerId != id) return FALSE;
  window->timerRunning = false;
  return TRUE;
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (!deviceContext || !descriptor) return 0;
  PlatformWindow* window = deviceContext->window;
  return window->backend->choosePixelFormat(window, descriptor);
}

BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR*) {
  if (!deviceContext || format <= 0) return FALSE;
  PlatformWindow* window = deviceContext->window;
  if (window->pixelFormat != 0) return window->pixelFormat == format;  // set once per window
  if (!window->backend->setPixelFormat(window, format)) return FALSE;
  window->pixelFormat = format;
  return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
  if (!deviceContext || deviceContext->window->pixelFormat == 0) return nullptr;
  PlatformWindow* window = deviceContext->window;
  void* native = window->backend->createContext(window);
  if (!native) return nullptr;
  HGLRC context = static_cast<HGLRC>(std::malloc(sizeof(PlatformRenderContext)));
  if (!context) {
    // No handle will carry the native context now, so it is deleted here or it would leak.
    window->backend->deleteContext(native);
    return nullptr;
  }
  *context = PlatformRenderContext{window->backend, native};
  window->contextsCreated += 1;
  return context;
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
  if (!renderContext) {
    // Making no context current (or a context that never came to be).
    if (!sharedState.currentBackend) return TRUE;
    // The null handle names no backend, so the one recorded when a context was last made current
    // is asked; the record is cleared even if the release fails.
    BOOL released = sharedState.currentBackend->makeCurrent(nullptr, nullptr) ? TRUE : FALSE;
    sharedState.currentBackend = nullptr;
    sharedState.currentWindow = nullptr;
    return released;
  }
  if (!deviceContext || deviceContext->window->backend != renderContext->backend) return FALSE;
  PlatformWindow* window = deviceContext->window;
  if (!renderContext->backend->makeCurrent(window, renderContext->native)) return FALSE;
  sharedState.currentBackend = renderContext->backend;
  sharedState.currentWindow = window;
  window->currentContext = renderContext;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC renderContext) {
  if (!renderContext) return FALSE;
  renderContext->backend->deleteContext(renderContext->native);
  std::free(renderContext);
  return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
  if (!deviceContext || deviceContext->window->pixelFormat == 0) return FALSE;
  PlatformWindow* window = deviceContext->window;
  return window->backend->swapBuffers(window) ? TRUE : FALSE;
}
