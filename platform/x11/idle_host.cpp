// The idle loop. The saver runs as a process of its own (the program run
// again with -s), so this one never loads OpenGL and, while it waits, does
// nothing until the server's alarm or a stop signal wakes it.
#include "platform/x11/idle_host.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/x11/idle_time.h"
#include "platform/x11/x11_display.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// While the saver runs, how often its end is looked for.
const int kSaverCheckMs = 250;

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

pid_t startSaver() {
  pid_t pid = fork();
  if (pid != 0) return pid > 0 ? pid : 0;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  long open = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (open > 0 && open < 4096 ? open : 4096); ++fd) close(fd);
  char program[] = "wisps", fullScreen[] = "-s", x11[] = "--x11";
  char* argv[] = {program, fullScreen, x11, nullptr};
  execv("/proc/self/exe", argv);
  _exit(127);
}

bool saverEnded(pid_t* saver) {
  int status = 0;
  if (*saver <= 0 || waitpid(*saver, &status, WNOHANG) != *saver) return false;
  *saver = 0;
  return true;
}

unsigned long idleValue(const XEvent& event) {
  const XSyncAlarmNotifyEvent& alarm = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
  if (XSyncValueHigh32(alarm.counter_value) != 0) return 0xffffffffu;
  return XSyncValueLow32(alarm.counter_value);
}

struct IdleLoop {
  IdleAlarm alarm;
  unsigned idleMs;
  bool waitingForInput;  // the saver has ended: the alarm is for the next input
  pid_t saver;
};

void handleAlarm(IdleLoop* loop, const XEvent& event) {
  if (!isIdleAlarm(loop->alarm, event)) return;
  unsigned long idle = idleValue(event);
  if (loop->waitingForInput) {
    if (idle >= loop->idleMs) return;
    loop->waitingForInput = false;
    alarmWhenIdleFor(&loop->alarm, loop->idleMs);
  } else if (!loop->saver && idle >= loop->idleMs) {
    loop->saver = startSaver();
    if (!loop->saver) report("cannot start the saver");
  }
}

void waitForWork(Display* display, bool saverRunning) {
  if (XEventsQueued(display, QueuedAlready) > 0) return;
  XFlush(display);
  pollfd ends[2] = {{ConnectionNumber(display), POLLIN, 0}, {stopSignalFd(), POLLIN, 0}};
  poll(ends, stopSignalFd() >= 0 ? 2 : 1, saverRunning ? kSaverCheckMs : -1);
}

}  // namespace

int runX11Idle(int seconds) {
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
  IdleLoop loop{{}, seconds * 1000u, false, 0};
  if (!openIdleAlarm(display, &loop.alarm)) {
    report("this X server keeps no idle time (the SYNC extension's IDLETIME), so --idle "
           "cannot tell when input stops");
    return 1;
  }
  alarmWhenIdleFor(&loop.alarm, loop.idleMs);
  while (!stopRequested()) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      handleAlarm(&loop, event);
    }
    if (saverEnded(&loop.saver)) {
      // Input that ended it has made the idle time small: the alarm goes off
      // at once and the wait for idleness begins again.
      loop.waitingForInput = true;
      alarmOnInputWithin(&loop.alarm, loop.idleMs);
    }
    if (lastX11Error().happened) {
      report(std::string("X error: ") + lastX11Error().text);
      break;
    }
    waitForWork(display, loop.saver > 0);
  }
  if (loop.saver > 0) {
    kill(loop.saver, SIGTERM);
    waitpid(loop.saver, nullptr, 0);
  }
  return lastX11Error().happened ? 1 : 0;
}
