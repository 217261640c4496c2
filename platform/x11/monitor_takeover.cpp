// The saver's windows carry _WISPS_SAVER_GROUP, the first process's id; the
// one that takes over finds the others' processes by it and _NET_WM_PID.
#include "platform/x11/monitor_takeover.h"

#include "platform/x11/monitor_processes.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kGroupName[] = "_WISPS_SAVER_GROUP";

// A window's first cardinal of property `name`, or 0.
unsigned long cardinalOf(Display* display, Window window, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0, value = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && items == 1 && data)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

// /proc's name of a process, to be sure a window's pid is one of ours.
std::string nameOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/comm";
  char text[32] = {0};
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    if (!std::fgets(text, sizeof text, file)) text[0] = 0;
    std::fclose(file);
  }
  std::string name = text;
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// One try at the keyboard and the pointer: both, or neither.
bool grabInput(const X11Window& window) {
  Display* display = window.display;
  if (XGrabKeyboard(display, window.window, True, GrabModeAsync, GrabModeAsync, CurrentTime) !=
      GrabSuccess)
    return false;
  if (XGrabPointer(display, window.window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, window.blankCursor, CurrentTime) != GrabSuccess) {
    XUngrabKeyboard(display, CurrentTime);
    return false;
  }
  XSetInputFocus(display, window.window, RevertToParent, CurrentTime);
  return true;
}

}  // namespace

void joinSaverGroup(MonitorTakeover* takeover, const X11Window& window, bool first) {
  takeover->firstPid = first ? getpid() : getppid();
  takeover->leading = first;
  unsigned long group = static_cast<unsigned long>(takeover->firstPid);
  XChangeProperty(window.display, window.window, XInternAtom(window.display, kGroupName, False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&group), 1);
}

uint64_t takeoverLookDueMs(const MonitorTakeover& takeover) {
  return takeover.firstPid && !takeover.leading ? takeover.nextLookMs : 0;
}

void followFirstProcess(MonitorTakeover* takeover, const X11Window& window, uint64_t nowMs) {
  if (!takeover->firstPid || takeover->leading || nowMs < takeover->nextLookMs) return;
  takeover->nextLookMs = nowMs + kMonitorCheckMs;
  if (!takeover->orphaned && getppid() == takeover->firstPid) return;
  takeover->orphaned = true;
  // Whoever takes the grab first leads; the rest try again while it lasts,
  // so a leader that goes too is followed by the next.
  takeover->leading = grabInput(window);
}

void endFellowSavers(const MonitorTakeover& takeover, const X11Window& window) {
  if (!takeover.orphaned || !takeover.leading) return;  // the first ends its own children
  Display* display = window.display;
  Atom group = XInternAtom(display, kGroupName, True);
  Atom pidName = XInternAtom(display, "_NET_WM_PID", True);
  if (group == None || pidName == None) return;
  Window root = DefaultRootWindow(display), rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return;
  std::string ownName = nameOf(getpid());
  for (unsigned int i = 0; i < count; ++i) {
    unsigned long mark = cardinalOf(display, children[i], group);
    if (children[i] == window.window || mark != static_cast<unsigned long>(takeover.firstPid))
      continue;
    pid_t pid = static_cast<pid_t>(cardinalOf(display, children[i], pidName));
    if (pid > 0 && pid != getpid() && nameOf(pid) == ownName) kill(pid, SIGTERM);
  }
  if (children) XFree(children);
}
