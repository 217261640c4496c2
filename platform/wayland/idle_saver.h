// --idle on Wayland: one process holds only the compositor's idle notice;
// each time it comes, a child runs the full-screen saver on every output,
// and when input ends it the watch goes on.
#pragma once

#include "platform/wayland/wayland_host.h"

/// Waits for `seconds` without input, runs `saver` (full screen) in a child
/// until it ends, and again, until a stop signal (0). 1 with one line of
/// reason when the compositor sends no idle notice or the connection goes;
/// a saver that failed ends it with the saver's status.
int runWaylandIdle(int seconds, const WaylandRequest& saver);
