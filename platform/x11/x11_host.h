// The X11 host: the saver in an X window, its ticks and its end.
#pragma once

#include "platform/x11/x11_request.h"

/// Runs the saver as the command line asks until input, a signal or the
/// window's end closes it. Returns the exit code: 0 after a clean close, 1
/// without a display or OpenGL, 2 for a window id that names no window.
int runX11Host(const X11Request& command);
