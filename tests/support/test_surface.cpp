// TestSurface and SaverRun on the Linux layer's headless backend.
#include "test_surface.h"

#include "platform/headless/surfaceless_backend.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "platform/non_windows/saver_window.h"

#include <gtest/gtest.h>

// Builds headless windows in two ways: TestSurface fills in a PlatformWindow by hand and owns it,
// while SaverRun has the saver create and destroy its own. Both read back 4 bytes a pixel.
// headlessPicture chains a state reset, a SaverRun and its ticks into one picture.
TestSurface::TestSurface(int w, int h) : width(w), height(h) {
  window = new PlatformWindow{};
  window->backend = headlessBackend();
  window->width = width;
  window->height = height;
  window->deviceContext.window = window;
  deviceContext = GetDC(window);
  makeSurfaceCurrent(this);
}

TestSurface::~TestSurface() {
  // The context is released before it is deleted, and the backend lets go of its surface while the
  // window record still exists.
  wglMakeCurrent(nullptr, nullptr);
  if (renderContext) wglDeleteContext(renderContext);
  window->backend->destroySurface(window);
  delete window;
}

std::vector<uint8_t> TestSurface::readPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  window->backend->readPixels(window, pixels.data());
  return pixels;
}

SaverRun::SaverRun(int w, int h, uint64_t startMs, uint32_t pid)
    : clockMs(startMs), width(w), height(h) {
  // Clock and process id must be set before the window is created, so that the saver starts from
  // them.
  setVirtualClock(clockMs);
  setProcessIdOverride(pid);
  window = createSaverWindow(headlessBackend(), width, height);
  if (!window) ADD_FAILURE() << "no saver window";
}

SaverRun::~SaverRun() { destroy(); }

void SaverRun::tick(int tickMs) {
  // The clock moves first, so the tick sees the new time: from 1000, tick(20) runs at 1020.
  clockMs += static_cast<uint64_t>(tickMs);
  setVirtualClock(clockMs);
  deliverTick(window);
}

void SaverRun::destroy() {
  // Lets a test destroy the run early and the destructor follow without a second destroy.
  if (!window) return;
  destroySaverWindow(window);
  window = nullptr;
}

std::vector<uint8_t> SaverRun::readPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  EXPECT_TRUE(readPresentedFrame(window, pixels.data()));
  return pixels;
}

void resizeClientArea(HWND window, int width, int height) {
  window->width = width;
  window->height = height;
}

std::vector<uint8_t> headlessPicture(int width, int height, uint64_t startMs, uint32_t pid,
                                     int ticks) {
  resetProcessState();
  SaverRun run(width, height, startMs, pid);
  for (int k = 0; k < ticks; ++k) run.tick();
  return run.readPixels();
}
