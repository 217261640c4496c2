// The Wayland host: the saver as an xdg toplevel window, or full screen on
// every output (one process and one saver per output), with the same close
// rules as on X11 and Windows.
#pragma once

#include "platform/common/close_rules.h"

/// Runs the saver in the mode given (Window or FullScreen); the process exit
/// code. Says why in one line and returns 1 when no compositor answers.
int runWayland(SaverMode mode);
