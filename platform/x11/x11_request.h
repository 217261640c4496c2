// What the X11 host is asked to run: the mode and, for a preview or a
// foreign window, which window to draw into.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/non_windows/frame_pace.h"

#include <string>
#include <vector>

struct X11Request {
  SaverMode mode;
  unsigned long windowId;   // for Preview and a foreign window; 0 for xscreensaver's
  bool xscreensaverWindow;  // -root without -window-id: find the window at run time
  bool span = false;        // full screen: one picture across all monitors
  /// Full screen: the command line (after the program's name) that another
  /// monitor's process runs with, every option of this one's included.
  std::vector<std::string> monitorArguments;
  FramePace pace = {};      // --fps and --on-battery
};
