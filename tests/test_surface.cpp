// TestSurface and SaverRun.
#include "test_surface.h"

#include "platform/posix/host_clock.h"
#include "platform/posix/saver_window.h"
#include "render/puff_texture.h"
#include "shell/clock.h"
#include "shell/frame_cycle.h"
#include "shell/preset_table.h"
#include "shell/saver_proc.h"

#include <cstring>
#include <gtest/gtest.h>

// Gives tests a headless OpenGL surface to draw on, and a saver window driven tick by tick on a
// virtual clock. SaverRun sets the clock and the process id before it creates the window, and each
// tick advances the clock before delivering the tick. The free functions compute expected random
// draws and reset the globals a run leaves behind.
TestSurface::TestSurface(int width, int height) {
  window.backend = headlessBackend();
  window.width = width;
  window.height = height;
  window.deviceContext.window = &window;
  deviceContext = GetDC(&window);
  PIXELFORMATDESCRIPTOR descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  descriptor.cColorBits = 24;
  descriptor.cDepthBits = 16;
  SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor);
  renderContext = wglCreateContext(deviceContext);
  if (!renderContext) ADD_FAILURE() << "no headless OpenGL context";
  wglMakeCurrent(deviceContext, renderContext);
}

TestSurface::~TestSurface() {
  // The context is unbound before it is deleted, and the surface under it goes last.
  wglMakeCurrent(nullptr, nullptr);
  if (renderContext) wglDeleteContext(renderContext);
  window.backend->destroySurface(&window);
}

std::vector<uint8_t> TestSurface::readPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(window.width) * window.height * 4);
  window.backend->readPixels(&window, pixels.data());
  return pixels;
}

SaverRun::SaverRun(int w, int h, uint64_t startMs, uint32_t pid)
    : clockMs(startMs), width(w), height(h) {
  setVirtualClock(clockMs);
  setProcessIdOverride(pid);
  window = createSaverWindow(headlessBackend(), width, height);
  if (!window) ADD_FAILURE() << "no saver window";
}

SaverRun::~SaverRun() { destroy(); }

void SaverRun::tick(int tickMs) {
  clockMs += static_cast<uint64_t>(tickMs);
  setVirtualClock(clockMs);
  deliverTick(window);
}

void SaverRun::destroy() {
  // Makes a second call harmless, as when a test destroys the window itself and the destructor
  // follows.
  if (!window) return;
  destroySaverWindow(window);
  window = nullptr;
}

std::vector<uint8_t> SaverRun::readPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  EXPECT_TRUE(readPresentedFrame(window, pixels.data()));
  return pixels;
}

int referenceDraw(uint32_t& state) {
  // Unsigned arithmetic wraps modulo 2^32, and the draw is bits 16 to 30 of the new state: from
  // state 1 the state becomes 2745024 and the draw is 41.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fff);
}

uint32_t stateAfterDraws(uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) referenceDraw(state);
  return state;
}

void resetProcessState() {
  startTime = 0.0;
  activeScene = nullptr;
  presetName = nullptr;
  previousFrameTime = -1.0;
  texturePending = true;
  puffTexture.firstTile = true;
}
