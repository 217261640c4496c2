// TestSurface and SaverRun on real Win32 windows with WGL contexts.
#include "test_surface.h"

#include "platform/opengl.h"

#include <gtest/gtest.h>

namespace {

// The two classes differ only in their window procedure: a plain surface gets the default one, a
// saver window gets ScreenSaverProc.
const char kSurfaceClass[] = "WispsTestSurface";
const char kSaverClass[] = "WispsTestSaver";

// The saver's window, as the library forwards to it: everything to
// ScreenSaverProc, which creates, ticks and destroys the scene.
LRESULT CALLBACK forwardToSaver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ScreenSaverProc(window, message, wParam, lParam);
}

void registerClass(const char* name, WNDPROC procedure) {
  WNDCLASSA windowClass{};
  // Each window gets a device context of its own that keeps its settings between calls, as a
  // window drawn on by OpenGL needs.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);  // a second registration fails harmlessly
}

HWND makeWindow(const char* className, int width, int height) {
  RECT area{0, 0, width, height};
  // Turns the wanted client size into a window size. The style here must match the one given to
  // CreateWindowExA, or the client area would come out wrong.
  AdjustWindowRect(&area, WS_POPUP, FALSE);
  return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, area.right - area.left,
                         area.bottom - area.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

// Reads whichever context is current on this thread, so the caller's window must be the current
// one. Rows come bottom first, four bytes per pixel, without padding.
std::vector<uint8_t> readBackBuffer(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace

TestSurface::TestSurface(int w, int h) : width(w), height(h) {
  registerClass(kSurfaceClass, DefWindowProcA);
  window = makeWindow(kSurfaceClass, width, height);
  deviceContext = GetDC(window);
  makeSurfaceCurrent(this);
}

TestSurface::~TestSurface() {
  // The context is released before it is deleted, and both steps come before the device context
  // and window they depend on go away.
  wglMakeCurrent(nullptr, nullptr);
  if (renderContext) wglDeleteContext(renderContext);
  ReleaseDC(window, deviceContext);
  DestroyWindow(window);
}

std::vector<uint8_t> TestSurface::readPixels() { return readBackBuffer(width, height); }

SaverRun::SaverRun(int w, int h, uint64_t startMs, uint32_t)
    : clockMs(startMs), width(w), height(h) {
  // The clock must be set before the window exists: CreateWindowExA runs ScreenSaverProc before it
  // returns, so the scene already starts at startMs. The unnamed fourth parameter has no effect
  // here.
  setVirtualClock(clockMs);
  registerClass(kSaverClass, forwardToSaver);
  window = makeWindow(kSaverClass, width, height);
  if (!window) ADD_FAILURE() << "no saver window";
}

SaverRun::~SaverRun() { destroy(); }

// The tick is handed over directly: the test decides when time passes.
void SaverRun::tick(int tickMs) {
  clockMs += static_cast<uint64_t>(tickMs);
  setVirtualClock(clockMs);
  // SendMessageA returns only after the window procedure has handled the tick, so a test can read
  // the pixels straight away. The clock has to move first for the tick to see the new time.
  SendMessageA(window, WM_TIMER, 1, 0);
}

void SaverRun::destroy() {
  // A second call does nothing, so a test may destroy the window itself and leave the destructor
  // to run later.
  if (!window) return;
  DestroyWindow(window);
  window = nullptr;
}

std::vector<uint8_t> SaverRun::readPixels() { return readBackBuffer(width, height); }

void resizeClientArea(HWND window, int width, int height) {
  RECT area{0, 0, width, height};
  AdjustWindowRect(&area, WS_POPUP, FALSE);
  SetWindowPos(window, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
