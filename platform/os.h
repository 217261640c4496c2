// The one header through which the shell reaches the operating system: the
// Win32 and WGL names it calls, the screen saver library's entry points and
// the wall clock. On Windows these are the real ones; elsewhere the project
// supplies them in platform/linux.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/linux/win32_names.h"
#endif

#include <cstdint>

/// One reading of the saver's clock. The seconds do not wrap during a run;
/// the seed takes them as the 32-bit count the C runtime's clock gives.
struct WallClockReading {
  uint64_t seconds;       // whole seconds since 1 January 1970 UTC
  uint32_t milliseconds;  // 0..999
};

/// Reads the time of day once; both parts come from the same reading.
WallClockReading readWallClock();

// The screen saver library's side of the contract.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The saver's side, called by the library by name.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HINSTANCE instance);
