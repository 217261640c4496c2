// The saver's windows carry _WISPS_SAVER_GROUP, the first process's id; the
// one that takes over finds the others' processes by it and _NET_WM_PID.
// A monitor's process hears of the first's end on a pidfd its one wait
// polls, so a hidden saver sleeps until then. The one that takes over
// marks its window _WISPS_SAVER_LEADER; the rest watch that window's end
// (its DestroyNotify on their own connection) to try the grab again.
#include "platform/x11/monitor_takeover.h"

#include "platform/non_windows/process_id.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/x11_display.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kGroupName[] = "_WISPS_SAVER_GROUP";
const char kLeaderName[] = "_WISPS_SAVER_LEADER";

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

// The saver's windows but this one, as XQueryTree gives them (XFree them),
// with how many.
Window* fellowWindows(const MonitorTakeover& takeover, const X11Window& window,
                      unsigned int* count, Atom group) {
  Display* display = window.display;
  Window root = DefaultRootWindow(display), rootReturn = 0, parent = 0, *children = nullptr;
  *count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, count)) return nullptr;
  unsigned int kept = 0;
  for (unsigned int i = 0; i < *count; ++i) {
    unsigned long mark = cardinalOf(display, children[i], group);
    if (children[i] != window.window && mark == static_cast<unsigned long>(takeover.firstPid))
      children[kept++] = children[i];
  }
  *count = kept;
  return children;
}

// The leader's window, now watched for its end, or 0 when none is found
// (another client holds the grab, or the leader has not marked its window
// yet): then the grab is tried again in kMonitorCheckMs.
Window watchLeader(const MonitorTakeover& takeover, const X11Window& window) {
  Display* display = window.display;
  if (lastX11Error().happened) return 0;  // the host's to act on, not to be cleared here
  Atom group = XInternAtom(display, kGroupName, False);
  Atom leader = XInternAtom(display, kLeaderName, False);
  unsigned int count = 0;
  Window* fellows = fellowWindows(takeover, window, &count, group);
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    if (cardinalOf(display, fellows[i], leader)) found = fellows[i];
  if (fellows) XFree(fellows);
  if (!found) return 0;
  XSelectInput(display, found, StructureNotifyMask);
  XSync(display, False);
  // Gone before the watch began: its end is not heard of, so look again.
  if (lastX11Error().happened && x11ErrorIsVanishedWindow(lastX11Error())) {
    clearX11Error();
    return 0;
  }
  return found;
}

// A pidfd of the first, or -1: then `orphaned` says whether it has gone
// already (not there, or no longer the parent) or the kernel has no pidfds.
int openFirstEnd(MonitorTakeover* takeover) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, takeover->firstPid, 0));
  if (fd < 0) {
    takeover->orphaned = errno == ESRCH;
    return -1;
  }
  // Opened while the first is still the parent: the pidfd is its own, not
  // a later process's with its id.
  if (getppid() == takeover->firstPid) return fd;
  close(fd);
  takeover->orphaned = true;
  return -1;
}

int firstEndDescriptor(const void* data) {
  const MonitorTakeover* takeover = static_cast<const MonitorTakeover*>(data);
  return takeover->orphaned || takeover->leading ? -1 : takeover->firstEnd;
}

PauseReport followFirstEnd(void* data) {
  MonitorTakeover* takeover = static_cast<MonitorTakeover*>(data);
  pollfd end{firstEndDescriptor(takeover), POLLIN, 0};
  if (end.fd >= 0 && poll(&end, 1, 0) > 0) takeover->orphaned = true;  // the grab is due now
  return PauseReport{false, false};
}

}  // namespace

void joinSaverGroup(MonitorTakeover* takeover, const X11Window& window, bool first) {
  takeover->firstPid = first ? getpid() : firstProcessId();
  takeover->leading = first;
  takeover->firstEnd = first ? -1 : openFirstEnd(takeover);
  unsigned long group = static_cast<unsigned long>(takeover->firstPid);
  XChangeProperty(window.display, window.window, XInternAtom(window.display, kGroupName, False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&group), 1);
}

PauseSource firstProcessSource(MonitorTakeover* takeover) {
  return PauseSource{takeover, firstEndDescriptor, followFirstEnd, kHiddenNothing};
}

uint64_t takeoverLookDueMs(const MonitorTakeover& takeover) {
  if (!takeover.firstPid || takeover.leading) return 0;
  if (!takeover.orphaned && takeover.firstEnd >= 0) return 0;  // the pidfd wakes it
  if (takeover.orphaned && takeover.leaderWindow) return 0;     // so does the leader's end
  return takeover.nextLookMs;
}

void followFirstProcess(MonitorTakeover* takeover, const X11Window& window, uint64_t nowMs) {
  if (!takeover->firstPid || takeover->leading) return;
  if (!takeover->orphaned && takeover->firstEnd >= 0) return;
  if ((takeover->orphaned && takeover->leaderWindow) || nowMs < takeover->nextLookMs) return;
  takeover->nextLookMs = nowMs + kMonitorCheckMs;
  if (!takeover->orphaned && getppid() == takeover->firstPid) return;  // no pidfds: looked at
  takeover->orphaned = true;
  // Whoever takes the grab first leads; the rest try again when it ends,
  // so a leader that goes too is followed by the next.
  takeover->leading = grabInput(window);
  if (!takeover->leading) {
    takeover->leaderWindow = watchLeader(*takeover, window);
    return;
  }
  unsigned long one = 1;
  XChangeProperty(window.display, window.window, XInternAtom(window.display, kLeaderName, False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&one), 1);
  XFlush(window.display);
}

bool followLeaderEvent(MonitorTakeover* takeover, const XEvent& event) {
  if (!takeover->leaderWindow || event.xany.window != takeover->leaderWindow) return false;
  if (event.type == DestroyNotify) {
    takeover->leaderWindow = 0;
    takeover->nextLookMs = 0;  // the grab is due now
  }
  return true;
}

void endFellowSavers(const MonitorTakeover& takeover, const X11Window& window) {
  if (!takeover.orphaned || !takeover.leading) return;  // the first ends its own children
  Display* display = window.display;
  Atom group = XInternAtom(display, kGroupName, True);
  Atom pidName = XInternAtom(display, "_NET_WM_PID", True);
  if (group == None || pidName == None) return;
  unsigned int count = 0;
  Window* fellows = fellowWindows(takeover, window, &count, group);
  std::string ownName = processName(static_cast<uint32_t>(getpid()));
  for (unsigned int i = 0; i < count; ++i) {
    pid_t pid = static_cast<pid_t>(cardinalOf(display, fellows[i], pidName));
    if (pid > 0 && pid != getpid() && processName(static_cast<uint32_t>(pid)) == ownName) kill(pid, SIGTERM);
  }
  if (fellows) XFree(fellows);
}

void leaveSaverGroup(MonitorTakeover* takeover) {
  if (!takeover->firstPid) return;  // never joined: firstEnd was not set
  if (takeover->firstEnd >= 0) close(takeover->firstEnd);
  takeover->firstEnd = -1;
}
