// The screen saver library's part on systems without Windows: one saver
// window per saver (shell/saver_state.h; a process has one unless it makes
// others current), creation, ticks and destruction forwarded to
// ScreenSaverProc with the window's saver current.
#pragma once

#include "platform/win32_names.h"

#include <cstdint>

struct SurfaceBackend;

/// Creates the current saver's window on a backend and forwards WM_CREATE;
/// null when that saver has a window already or the window cannot be had.
HWND createSaverWindow(const SurfaceBackend* backend, int width, int height);
/// The same, over a surface the host already has (a desktop window, say);
/// the backend reads it from the window's `surface`.
HWND createSaverWindowOn(const SurfaceBackend* backend, void* surface, int width, int height);
/// Forwards one timer tick, if the saver's timer is running; the window's
/// saver and context are made current first.
bool deliverTick(HWND window);
/// Whether the saver has a rendering context on its window.
bool saverHasContext(HWND window);
/// The picture last presented, RGBA bottom row first (width x height x 4).
bool readPresentedFrame(HWND window, uint8_t* rgba);
/// Forwards WM_DESTROY, then frees the window and its surface.
void destroySaverWindow(HWND window);
/// The shared layer as a new process has it: destroys the saver windows
/// still there, then clears the record (platform/common/shared_state.h).
/// The tests' reset between cases.
void resetSharedLayer();
