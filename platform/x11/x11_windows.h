// The X windows the saver is hosted in: an ordinary window, a full-screen
// cover over the whole root, a preview child, or a window someone else made.
#pragma once

#include "platform/x11/x11_request.h"
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>

#include <string>

struct X11Window {
  Display* display;
  SaverMode mode;
  Window window;      // the one drawn into
  bool ours;          // made here, so destroyed here
  Colormap colormap;  // made for our window's visual, or 0
  Cursor blankCursor; // full screen hides the pointer, or 0
  VisualID visual;
  int width;          // client area at creation
  int height;
  Atom closeRequest;  // WM_DELETE_WINDOW
  Window sizeSource;  // whose size ours follows: a preview's parent, the root, or 0
};

/// Why a window could not be had: a bad window id the user gave, or a
/// display that cannot draw the saver.
enum class WindowFailure { BadWindowId, NoVisual };

/// Makes (or looks up) the window the command line asks for, maps it and
/// waits until it is shown. False with a reason otherwise. Full screen
/// covers `monitor` when given, else the whole root, following its size.
bool openX11Window(Display* display, const X11Request& command, X11Window* out,
                       WindowFailure* failure, std::string* why,
                       const MonitorArea* monitor = nullptr);
/// Full screen takes the keyboard and pointer, retrying briefly while
/// another client holds them, unless `stopping` says to give up. False when
/// it could not.
bool takeInput(const X11Window& window, bool (*stopping)());
/// Where the pointer is on the screen now.
void pointerPosition(const X11Window& window, int* x, int* y);
/// Whether a ConfigureNotify says our window's size changed, or the size
/// it follows did (then ours is made to fit it, and its own change follows).
bool resizedTo(X11Window* window, const XConfigureEvent& event, int* width, int* height);
/// Gives back the grabs and destroys what was made here; `gone` when the
/// window was destroyed under us.
void closeX11Window(X11Window* window, bool gone);
