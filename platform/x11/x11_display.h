// The host's connection to the X server: opening it, keeping X errors from
// killing the process, and naming the windows the saver may draw into.
#pragma once

#include <X11/Xlib.h>

#include <string>

/// The first X error since the last clearX11Error, kept for the host to act
/// on between frames (Xlib's default handler would exit mid-frame).
struct X11ErrorRecord {
  bool happened;
  unsigned char errorCode;
  unsigned char requestCode;
  XID resource;
  char text[128];
};

/// Opens the display named by DISPLAY and installs the error handlers; null
/// with a reason when there is no display to be had. NOTE: the connection
/// is held until the process ends: closing it makes Mesa unload its GLX
/// driver and strand the driver's own allocations.
Display* openX11Display(std::string* why);
const X11ErrorRecord& lastX11Error();
void clearX11Error();
/// Whether the last error is one a vanished window or drawable causes.
bool x11ErrorIsVanishedWindow(const X11ErrorRecord& error);

/// Whether `id` names a window on this display now (errors are absorbed).
bool windowExists(Display* display, Window id);
/// Whether it is mapped with all its ancestors, so it can be on the screen.
bool windowViewable(Display* display, Window id);
/// Where xscreensaver's way of running a hack draws: XSCREENSAVER_WINDOW when
/// set, else the desktop's virtual root, else the root. False with a reason
/// when the variable holds no window id.
bool xscreensaverTarget(Display* display, Window* target, std::string* why);
