// Test support: a real OpenGL context through the saver's own platform
// names (headless EGL on Linux, WGL on Windows), and a saver window driven
// on a virtual clock.
#pragma once

#include "platform/os.h"
#include "platform/common/virtual_clock.h"

#include <cstdint>
#include <vector>

/// A plain window with a current context, no saver in it.
struct TestSurface {
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC renderContext = nullptr;
  int width, height;

  TestSurface(int width, int height);
  ~TestSurface();
  /// RGBA, bottom row first.
  std::vector<uint8_t> readPixels();
};

/// The saver's whole life on a window, ticked on a virtual clock. The
/// process id in the seed is `pid` where the host can set it (not on Windows).
struct SaverRun {
  HWND window = nullptr;
  uint64_t clockMs;
  int width, height;

  SaverRun(int width, int height, uint64_t startMs = 1700000000123ull, uint32_t pid = 4242);
  ~SaverRun();
  /// Advances the clock by tickMs and delivers one tick.
  void tick(int tickMs = 20);
  void destroy();
  std::vector<uint8_t> readPixels();
};

/// The picture after `ticks` ticks of a fresh saver on the headless backend.
std::vector<uint8_t> headlessPicture(int width, int height, uint64_t startMs, uint32_t pid,
                                     int ticks);

/// An independent model of the generator for counting draws: one step of
/// the state, returning its 15-bit value.
int referenceDraw(uint32_t& state);
/// The generator's state after the given number of draws from `state`.
uint32_t stateAfterDraws(uint32_t state, int draws);

struct Swirl;
/// Gives a swirl's uncleared draw arrays a finite start, so every entry can
/// be checked later.
void clearDrawArrays(Swirl* swirl);
/// Whether the draw arrays and every live puff hold finite values only.
bool swirlValuesFinite(const Swirl* swirl);

/// Resets the saver's process-wide state to what a new process has.
void resetProcessState();

/// Gives the surface's device context the saver's kind of pixel format and
/// a current rendering context (fails the test when there is none).
void makeSurfaceCurrent(TestSurface* surface);

/// Makes the window's client area this size, as a resize after creation does.
void resizeClientArea(HWND window, int width, int height);
