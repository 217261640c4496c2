// The X11 host's one record: the X window and GLX surface the saver draws
// on, the saver window, what the host has heard while it runs, and how full
// screen shares out the monitors. runX11Host makes it and ends it.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/non_windows/pause_sources.h"
#include "platform/non_windows/power_source.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/visibility.h"
#include "platform/win32_names.h"
#include "platform/x11/glx_backend.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/monitor_takeover.h"
#include "platform/x11/monitors.h"
#include "platform/x11/screen_power.h"
#include "platform/x11/x11_windows.h"

#include <cstdint>

/// How full screen shares out the monitors: the first process follows the
/// monitors and holds the input; the others' processes each draw on the one
/// monitor they were given.
struct MonitorPlan {
  bool perMonitor;       // full screen, one saver per monitor
  bool followsMonitors;  // the first process: watches the layout, starts the others
  MonitorArea area;      // where this process draws, when perMonitor
  int pointerX;          // where the pointer was when the saver started
  int pointerY;
  MonitorLayout layout;  // as last read, for the first process
  uint64_t layoutDueMs;  // a change heard, to be read once it holds; 0 if none
  MonitorProcesses others;
  MonitorTakeover takeover;  // the first's role, if it goes
};

struct X11Host {
  X11Window window;     // the X window drawn into
  GlxSurface surface;   // GLX's record for it, the saver window's surface
  HWND saver;           // made again at each new size
  CloseWatch watch;
  bool closing;
  bool windowGone;
  SettlingSize wanted;  // the window's size as last heard
  SaverVisibility visibility;
  ScreenPower power;
  bool drawNow;  // just seen again: the next frame is due at once
  MonitorPlan plan;
  FramePace pace;
  PowerSource supply;    // the power rules
  PauseSources pauses;   // the power supply; the first process's end
};
