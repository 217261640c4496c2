// Full screen over several monitors, from the host's side: sharing them out
// before the saver starts, and following the layout while it runs.
#pragma once

#include "platform/x11/x11_host_state.h"
#include "platform/x11/x11_request.h"

#include <X11/Xlib.h>

#include <cstdint>

/// How long a new layout must hold before it is read.
const uint64_t kLayoutSettleMs = 250;

/// Full screen without --span: this process's monitor, and the others'
/// processes started before this one's saver is made, so that all come up
/// together. False for an assignment that cannot be read.
bool planMonitors(Display* display, const X11Request& command, MonitorPlan* plan);
/// A change of the monitors heard: it is read once it has held.
void noteMonitorsChanged(MonitorPlan* plan);
/// A new layout, once it has held: the savers of monitors gone end, new
/// monitors get theirs, and this window moves to the first monitor.
void followMonitors(X11Host* host);
