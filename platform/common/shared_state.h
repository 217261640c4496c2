// The hosts' shared layer's state in one record: what the Win32 names, the
// saver windows, the clocks, the process id and the draw digest keep between
// calls. Those calls are the Win32 and GL names the core makes with no data
// pointer of the host's, so the record is the process's one. Value-
// initialised it is as a new process has it; the Windows build uses only
// the clock and digest parts (its saver windows are Windows' own).
#pragma once

#include "platform/common/saver_clock.h"

#include <cstdint>

struct PlatformWindow;
struct SurfaceBackend;

/// At most this many saver windows at once: one per saver of the process.
constexpr int kMostSaverWindows = 8;
constexpr uint64_t kDigestStart = 1469598103934665603ull;  // FNV-1a's offset basis

struct SharedState {
  // The saver windows there are, in no order (platform/non_windows/saver_window).
  PlatformWindow* saverWindows[kMostSaverWindows] = {};
  // Whose context is current, for wglMakeCurrent(NULL, NULL) and to give a
  // saver window its own before its tick (platform/non_windows/win32_names).
  const SurfaceBackend* currentBackend = nullptr;
  PlatformWindow* currentWindow = nullptr;
  // The clock (platform/common/virtual_clock).
  bool clockIsVirtual = false;
  uint64_t virtualMilliseconds = 0;
  SaverClock processClock = {false, 0, 0, 0};
  // GetCurrentProcessId's override (platform/non_windows/process_id).
  bool processIdOverridden = false;
  uint32_t processIdOverride = 0;
  // The draw digest (platform/common/draw_digest) and what its watch saw
  // last (platform/non_windows/gl_calls): the arrays as last set, tightly
  // packed floats, and the current colour's alpha.
  bool digestEnabled = false;
  uint64_t digest = kDigestStart;
  const float* colours = nullptr;
  const float* texCoords = nullptr;
  const float* vertices = nullptr;
  float currentAlpha = 1.0f;
  // Whether the current saver draws into a framebuffer object, whose colour
  // attachment is its back buffer (platform/non_windows/gl_calls).
  bool drawsIntoFramebuffer = false;
};

/// The process's record.
extern SharedState sharedState;

/// Puts the record back as a new process has it; windows still there are
/// not destroyed (resetSharedLayer does, on the hosts without Windows).
void clearSharedState();
