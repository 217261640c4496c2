// The X server's idle time as the idle loop's source. The saver runs in a
// process of its own, so this one never loads OpenGL and, while it waits,
// does nothing until the server's alarm or a stop signal wakes it.
#include "platform/x11/idle_host.h"

#include "platform/non_windows/idle_loop.h"
#include "platform/non_windows/message_text.h"
#include "platform/x11/idle_time.h"
#include "platform/x11/x11_display.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <poll.h>
#include <string>

namespace {

// The version xscreensaver writes on a window while it runs: its own
// window, a child of the root (where xscreensaver-command looks), or the
// root itself in older versions. The window goes when the daemon does.
bool versionOn(Display* display, Window window, Atom name, std::string* version) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(display, window, name, 0, 64, False, XA_STRING, &type, &format,
                                  &items, &after, &data) == Success &&
               type == XA_STRING && format == 8 && data;
  if (found) *version = printable(reinterpret_cast<char*>(data));
  if (data) XFree(data);
  return found;
}

bool xscreensaverVersion(Display* display, std::string* version) {
  Atom name = XInternAtom(display, "_SCREENSAVER_VERSION", True);
  if (name == None) return false;
  Window root = DefaultRootWindow(display), rootReturn = 0, parent = 0, *children = nullptr;
  bool found = versionOn(display, root, name, version);
  unsigned int count = 0;
  if (!found && XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    // A child may go between the listing and the look: its error is not ours.
    for (unsigned int i = 0; i < count && !found; ++i)
      found = windowExists(display, children[i]) && versionOn(display, children[i], name, version);
    XSync(display, False);
    clearX11Error();
  }
  if (children) XFree(children);
  return found;
}

unsigned long idleValue(const XEvent& event) {
  const XSyncAlarmNotifyEvent& alarm = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
  if (XSyncValueHigh32(alarm.counter_value) != 0) return 0xffffffffu;
  return XSyncValueLow32(alarm.counter_value);
}

// The X server's idle time as an idle source. The alarm alternates: set for
// idleness while there is input, for input while idle. Both are
// comparisons, so one set when its condition already holds (the idle time
// went past SECONDS while nobody looked) goes off at once.
struct X11IdleWatch {
  Display* display;
  IdleAlarm alarm;
  unsigned idleMs;
  bool idle;
  unsigned idled;
};

void handleAlarm(X11IdleWatch* watch, const XEvent& event) {
  if (!isIdleAlarm(watch->alarm, event)) return;
  unsigned long idle = idleValue(event);
  if (!watch->idle && idle >= watch->idleMs) {
    watch->idle = true;
    ++watch->idled;
    alarmOnInputWithin(&watch->alarm, watch->idleMs);
  } else if (watch->idle && idle < watch->idleMs) {
    watch->idle = false;
    alarmWhenIdleFor(&watch->alarm, watch->idleMs);
  }
}

// Handles the events that have come; false once the connection has failed.
bool handleEvents(X11IdleWatch* watch, bool* handled) {
  while (XPending(watch->display)) {
    XEvent event;
    XNextEvent(watch->display, &event);
    handleAlarm(watch, event);
    *handled = true;
  }
  return !lastX11Error().happened;
}

bool pump(void* state, int milliseconds, int wakeFd, int otherFd) {
  X11IdleWatch* watch = static_cast<X11IdleWatch*>(state);
  bool handled = false;
  if (!handleEvents(watch, &handled)) return false;
  if (handled) return true;  // the loop looks at what changed first
  XFlush(watch->display);
  pollfd ends[3] = {{ConnectionNumber(watch->display), POLLIN, 0}, {wakeFd, POLLIN, 0},
                    {otherFd, POLLIN, 0}};
  if (poll(ends, 3, milliseconds) < 0 && errno != EINTR) return false;
  if (ends[0].revents & (POLLHUP | POLLERR)) return false;
  return handleEvents(watch, &handled);
}

}  // namespace

int runX11Idle(int seconds, int (*runSaver)(const void* request), const void* request) {
  std::string why;
  Display* display = openX11Display(&why);
  if (!display) {
    report(why);
    return 1;
  }
  std::string version;
  if (xscreensaverVersion(display, &version)) {
    report("xscreensaver " + version +
           " is the screen saver here; to have it run Wisps, add wisps to the programs in "
           "~/.xscreensaver (or pick it in xscreensaver-settings)");
    return 1;
  }
  X11IdleWatch watch{display, {}, seconds * 1000u, false, 0};
  if (!openIdleAlarm(display, &watch.alarm)) {
    report("this X server keeps no idle time (the SYNC extension's IDLETIME), so --idle "
           "cannot tell when input stops");
    return 1;
  }
  alarmWhenIdleFor(&watch.alarm, watch.idleMs);
  IdleSource source{&watch, &watch.idle, &watch.idled, ConnectionNumber(display), pump,
                    "lost the X server (an X error or its connection closed)"};
  int status = runIdleLoop(source, runSaver, request);
  if (lastX11Error().happened) {
    report(std::string("X error: ") + lastX11Error().text);
    status = 1;
  }
  return status;
}
