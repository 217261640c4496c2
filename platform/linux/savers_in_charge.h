// Another screen saver already in charge of the session: one that owns a
// screen saver's name on the session bus. --idle gives way to it rather
// than run a second saver.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

/// One line naming the saver in charge and how it runs Wisps itself; ""
/// when there is none (or no session bus, null, to ask).
std::string saverInCharge(sd_bus* bus);

/// Whether the process that owns org.freedesktop.ScreenSaver, by its name
/// (/proc/PID/comm), is a desktop's own service that runs no saver of its
/// own (KDE's and GNOME's: they only lock and take inhibitors).
bool desktopsOwnScreenSaverService(const std::string& processName);
