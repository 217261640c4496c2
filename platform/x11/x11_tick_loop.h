// The X11 host's loop: events read, the monitors and the window followed,
// and the saver's timer ticks delivered while the window can be seen.
#pragma once

#include "platform/x11/x11_host_state.h"

/// Runs until input, a stop signal, an X error or the window's end closes
/// the saver.
void runTickLoop(X11Host* host);
