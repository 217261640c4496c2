// The `wisps` command line: which way of hosting the saver it asks for.
#pragma once

#include "platform/close_rules.h"
#include "platform/linux/headless/headless_options.h"

#include <string>

enum class CommandKind { Help, Version, Configure, Headless, Desktop };

/// Which display server a desktop mode uses: Wayland when WAYLAND_DISPLAY
/// names one that answers (window and full screen only), else X11; or the
/// one --x11 or --wayland forces.
enum class DisplayServer { Any, X11, Wayland };

struct CommandLine {
  CommandKind kind;
  SaverMode mode;            // for Desktop
  unsigned long windowId;    // for Preview and a foreign window; 0 for xscreensaver's
  bool xscreensaverWindow;   // -root without -window-id: find the window at run time
  HeadlessOptions headless;  // for Headless
  DisplayServer server;      // for Desktop
};

/// Reads the command line; false with one line of reason when it is wrong.
bool parseCommandLine(int argc, char** argv, CommandLine* command, std::string* error);

/// Reads a window id written in decimal or 0x hexadecimal (as xwininfo
/// prints it); 0 and anything past 32 bits are not ids.
bool parseWindowId(const char* text, unsigned long* id);

/// Reads xscreensaver's XSCREENSAVER_WINDOW value; false with a reason.
bool parseXscreensaverWindow(const char* value, unsigned long* id, std::string* why);

/// The usage text.
const char* commandUsage();
