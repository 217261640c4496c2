// The monitors of an X screen: RandR 1.5's monitors, Xinerama's screens
// where RandR has none, else the root window as one monitor. Full screen
// gives each its own saver.
#pragma once

#include <X11/Xlib.h>

const int kMaxMonitors = 16;

struct MonitorArea {
  int x;
  int y;
  int width;
  int height;
};

struct MonitorLayout {
  MonitorArea areas[kMaxMonitors];  // the primary first, then left to right
  int count;                        // at least 1
};

/// The monitors now; the root's whole area when the server names none.
MonitorLayout readMonitors(Display* display);
bool sameArea(const MonitorArea& a, const MonitorArea& b);
bool sameLayout(const MonitorLayout& a, const MonitorLayout& b);
/// Asks the server for word of monitors changing (RandR's screen change).
void watchMonitors(Display* display);
/// Whether an event says the monitors may have changed.
bool monitorsMayHaveChanged(Display* display, const XEvent& event);
