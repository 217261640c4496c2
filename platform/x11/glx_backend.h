// The X11 drawing backend: GLX on a window of the host's, with its state
// kept in the surface record the host owns.
#pragma once

#include "platform/non_windows/backend.h"
#include "platform/non_windows/kept_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/// GLX's record for one X window of the host's: the window to draw into and
/// the visual it was made with (the host owns the window), and what the
/// backend learns and keeps while drawing there. The saver window's
/// `surface` points at one; it outlives every saver window made on it.
struct GlxSurface {
  Display* display;
  Window window;
  VisualID visual;
  bool restoreAlways;   // copy the picture back after every swap, kept or not
  int hasBufferAge;     // whether GLX reports a buffer's age: -1 until asked
  const char* error;    // why the backend could not start here, or null
  KeptPicture picture;  // copied across each swap where the driver loses it
};

/// A surface on `window`, nothing asked of GLX yet.
GlxSurface glxSurfaceOn(Display* display, Window window, VisualID visual);

/// GLX over a GlxSurface.
const SurfaceBackend* glxBackend();

/// The visual for the saver's own windows: double-buffered RGBA with at
/// least 8 bits per colour and a 16-bit depth buffer, as the saver's pixel
/// format asks. Null when the display has none; free with XFree.
XVisualInfo* chooseSaverVisual(Display* display);
