// The `wisps` command line: which way of hosting the saver it asks for.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/x11/window_ids.h"
#include "platform/headless/headless_options.h"
#include "platform/non_windows/frame_pace.h"
#include "platform/wayland/wayland_host.h"

#include <string>
#include <vector>

enum class CommandKind { Help, Version, Configure, Headless, Desktop, Idle };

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
  bool wallpaper;            // --wallpaper: behind the windows (mode ForeignWindow)
  bool xdgFullScreen;        // --xdg-fullscreen: -s as an xdg toplevel, not an overlay
  WallpaperLayer wallpaperLayer;  // --wallpaper-layer: bottom unless asked
  bool span;                 // --span: -s on X11 as one picture across all monitors
  int idleSeconds;           // --idle: full screen after this long without input; 0 = not
  int backgroundWidth;       // --gnome-background: the Shell extension's window; 0 = not
  int backgroundHeight;
  FramePace pace;            // --fps, --on-battery: for every live desktop mode and --idle
};

/// The longest wait --idle takes: a day.
const int kMaxIdleSeconds = 86400;

/// Reads the command line; false with one line of reason when it is wrong.
bool parseCommandLine(int argc, char** argv, CommandLine* command, std::string* error);

/// The arguments (after the program's name) of the full-screen saver that
/// `command` runs, on `server`: every option of its own, for a process that
/// runs the program again for one monitor.
std::vector<std::string> fullScreenArguments(const CommandLine& command, DisplayServer server);

/// The usage text.
const char* commandUsage();
