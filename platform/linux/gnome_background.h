// --gnome-background WIDTHxHEIGHT: the mode the GNOME Shell extension
// starts Wisps in, one process per monitor, each a plain window of that
// monitor's size that the Shell places behind the windows.
#pragma once

#include <string>

struct CommandLine;

/// Takes "--gnome-background WIDTHxHEIGHT" (or "=WIDTHxHEIGHT") from
/// argv[1...]; false with one line of reason when it is wrong.
bool parseGnomeBackground(int argc, char** argv, CommandLine* command, std::string* error);

/// Whether argv[1] asks for it.
bool isGnomeBackground(const std::string& first);
