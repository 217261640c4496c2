// What window managers and taskbars read off a top-level window: its name
// in UTF-8, the process and machine it belongs to, its icon, and for full
// screen the wish to bypass the compositor.
#pragma once

#include <X11/Xlib.h>

/// Sets them on `window`, a window made here; `fullScreen` adds the
/// compositor bypass.
void setWindowManners(Display* display, Window window, const char* title, bool fullScreen);
