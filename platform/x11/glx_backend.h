// The X11 drawing backend: GLX on a window of the host's.
#pragma once

#include "platform/non_windows/backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/// What the host hands the saver window: the X window to draw into and the
/// visual it was made with. The host owns the window.
struct GlxSurface {
  Display* display;
  Window window;
  VisualID visual;
};

/// GLX over a GlxSurface; the saver window's `surface` points at one.
const SurfaceBackend* glxBackend();

/// The visual for the saver's own windows: double-buffered RGBA with at
/// least 8 bits per colour and a 16-bit depth buffer, as the saver's pixel
/// format asks. Null when the display has none; free with XFree.
XVisualInfo* chooseSaverVisual(Display* display);

/// Restores the kept picture after every swap by copying the presented
/// buffer back, as on drivers that do not keep the back buffer.
void forcePictureRestore(bool always);
