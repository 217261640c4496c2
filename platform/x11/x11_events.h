// The X events the host reads between frames: each goes to what it is about
// (the monitors, the window's size or visibility, its end), and input goes
// through the close rules.
#pragma once

#include "platform/x11/x11_host_state.h"

/// Handles every event already at hand, until one closes the saver.
void drainEvents(X11Host* host);
