// The screen saver library's window: its class, its procedure and the state
// it keeps for the one saver window of the process.
#pragma once

#include "platform/os.h"

/// Full screen (input closes it) or a preview child of `parent`.
enum class LibraryMode { FullScreen, Preview };

/// Registers "WindowsScreenSaverClass", creates the saver window and runs
/// its message loop until the window is destroyed. Returns the exit code.
int runSaverWindow(HINSTANCE instance, LibraryMode mode, HWND parent);
