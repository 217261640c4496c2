// Reading the monitors from RandR or Xinerama. Mirrored monitors (the same
// area twice) are one monitor: one saver draws there.
#include "platform/x11/monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

void addArea(MonitorLayout* layout, MonitorArea area) {
  if (area.width <= 0 || area.height <= 0 || layout->count == kMaxMonitors) return;
  for (int i = 0; i < layout->count; ++i)
    if (sameArea(layout->areas[i], area)) return;
  layout->areas[layout->count++] = area;
}

bool hasRandr15(Display* display) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &eventBase, &errorBase) &&
         XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

// The primary monitor's area, if RandR names one.
bool readRandr(Display* display, MonitorLayout* layout, MonitorArea* primary) {
  int count = 0;
  bool named = false;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (!monitors) return false;
  for (int i = 0; i < count; ++i) {
    MonitorArea area{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    addArea(layout, area);
    if (monitors[i].primary && !named) {
      *primary = area;
      named = true;
    }
  }
  XRRFreeMonitors(monitors);
  return named;
}

void readXinerama(Display* display, MonitorLayout* layout) {
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display))
    return;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
  if (!screens) return;
  for (int i = 0; i < count; ++i)
    addArea(layout, {screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
  XFree(screens);
}

}  // namespace

MonitorLayout readMonitors(Display* display) {
  MonitorLayout layout{};
  MonitorArea primary{};
  bool hasPrimary = hasRandr15(display) && readRandr(display, &layout, &primary);
  if (layout.count == 0) readXinerama(display, &layout);
  if (layout.count == 0) {
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    addArea(&layout, {0, 0, root.width, root.height});
  }
  // Left to right, the primary first: the order does not hang on the
  // server's, so a monitor that stays keeps its saver.
  std::sort(layout.areas, layout.areas + layout.count,
            [](const MonitorArea& a, const MonitorArea& b) {
              return a.x != b.x ? a.x < b.x : a.y < b.y;
            });
  for (int i = 1; hasPrimary && i < layout.count; ++i)
    if (sameArea(layout.areas[i], primary)) std::rotate(layout.areas, layout.areas + i, layout.areas + i + 1);
  return layout;
}

bool sameArea(const MonitorArea& a, const MonitorArea& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool sameLayout(const MonitorLayout& a, const MonitorLayout& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i)
    if (!sameArea(a.areas[i], b.areas[i])) return false;
  return true;
}

void watchMonitors(Display* display) {
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase))
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
}

bool monitorsMayHaveChanged(Display* display, const XEvent& event) {
  // RandR's monitor changes reach the root as a ConfigureNotify, even at the
  // same size; a new mode or output also as a screen change.
  if (event.type == ConfigureNotify) return event.xconfigure.window == DefaultRootWindow(display);
  int eventBase = 0, errorBase = 0;
  return XRRQueryExtension(display, &eventBase, &errorBase) &&
         event.type == eventBase + RRScreenChangeNotify;
}
