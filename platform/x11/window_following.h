// Following what happens to the saver's X window while it runs: its size
// (a new size is a new saver), whether it can be seen, and whether the
// monitors are powered on.
#pragma once

#include "platform/non_windows/visibility.h"
#include "platform/x11/x11_host_state.h"

#include <X11/Xlib.h>

#include <cstdint>

/// Notes the size a ConfigureNotify gives the window.
void noteSize(X11Host* host, const XConfigureEvent& event);
/// Makes the saver again once a new size has held; closes on failure.
void followResize(X11Host* host);
/// Sets or clears one cause of being hidden; the first frame after is due at once.
void noteHiddenBy(X11Host* host, HiddenBy cause, bool hidden);
/// Whether `event` was one of the window being mapped, unmapped or covered
/// (and so taken).
bool followVisibility(X11Host* host, const XEvent& event);
/// Asks the monitors' power when due, or now when `askNow`.
void followScreenPower(X11Host* host, uint64_t now, bool askNow);
