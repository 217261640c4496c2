// One --idle per session: a name on the session bus, held while it runs,
// or without a bus a lock in XDG_RUNTIME_DIR; both are for the display it
// watches, so a second session of the same user has its own.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

/// Takes this session's --idle name on `bus` (or, when `bus` is null, its
/// lock). False with one line naming the process that holds it.
bool holdIdleInstance(sd_bus* bus, std::string* line);
