// GNOME's idle notice: mutter's idle monitor on the session bus (on Wayland,
// where GNOME sends no Wayland idle notice, and on X11), with the session
// manager's inhibitors keeping the saver away.
#pragma once

#include <systemd/sd-bus.h>

/// Whether mutter's idle monitor is on the session `bus` (null: none).
bool gnomeIdleMonitorOffered(sd_bus* bus);

/// Waits for `seconds` without input, as mutter counts it, and not held
/// awake by an idle inhibitor, on the session `bus`; runs `runSaver(request)` in a child until it
/// ends, and again, until a stop signal (0). 1 with one line of reason when
/// the bus or mutter goes.
int runGnomeIdle(sd_bus* bus, int seconds, int (*runSaver)(const void* request), const void* request);
