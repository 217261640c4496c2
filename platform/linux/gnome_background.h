// --gnome-background WIDTHxHEIGHT: the mode the GNOME Shell extension
// starts Wisps in, one process per monitor, each a plain window of that
// monitor's size that the Shell places behind the windows.
#pragma once

#include <string>

/// The window the extension asks for.
struct GnomeBackgroundSize {
  int width = 0;
  int height = 0;
};

/// Takes "--gnome-background WIDTHxHEIGHT" (or "=WIDTHxHEIGHT") from
/// argv[1...]; false with one line of reason when it is wrong.
bool parseGnomeBackground(int argc, char** argv, GnomeBackgroundSize* size, std::string* error);

/// Whether argv[1] asks for it.
bool isGnomeBackground(const std::string& first);
