// runX11Host: one event loop that hands X input to the close rules and
// delivers the saver's timer ticks while the window can be seen, and a
// teardown that every way of ending goes through: input,
// SIGTERM/SIGINT/SIGHUP, or the window destroyed. Full screen draws on the
// first monitor here and starts a process for each of the others.
#include "platform/x11/x11_host.h"

#include "platform/non_windows/backend.h"
#include "platform/x11/x11_windows.h"
#include "platform/x11/glx_backend.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/non_windows/message_text.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/visibility.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/monitors.h"
#include "platform/x11/screen_power.h"
#include "platform/x11/x11_display.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <string>

namespace {

// How full screen shares out the monitors: the first process follows the
// monitors and holds the input; the others' processes each draw on the one
// monitor they were given.
struct MonitorPlan {
  bool perMonitor;       // full screen, one saver per monitor
  bool followsMonitors;  // the first process: watches the layout, starts the others
  MonitorArea area;      // where this process draws, when perMonitor
  int pointerX;          // where the pointer was when the saver started
  int pointerY;
  MonitorLayout layout;       // as last read, for the first process
  uint64_t layoutDueMs;       // a change heard, to be read once it holds; 0 if none
  MonitorProcesses others;
};

const uint64_t kLayoutSettleMs = 250;


struct LoopState {
  X11Window* desktop;
  GlxSurface* surface;
  HWND saver;
  CloseWatch watch;
  bool closing;
  bool windowGone;
  SettlingSize wanted;  // the window's size as last heard
  SaverVisibility visibility;
  ScreenPower power;
  bool drawNow;  // just seen again: the next frame is due at once
  MonitorPlan* plan;
};

bool translateInput(LoopState* loop, XEvent* event, InputEvent* input) {
  *input = InputEvent{InputKind::KeyDown, 0, 0, false};
  switch (event->type) {
    case KeyPress: {
      KeySym key = XLookupKeysym(&event->xkey, 0);
      input->closingKey = key == XK_Escape || key == XK_q || key == XK_Q;
      return true;
    }
    case ButtonPress:
      input->kind = InputKind::ButtonDown;
      return true;
    case MotionNotify:
      input->kind = InputKind::PointerMoved;
      input->x = event->xmotion.x_root;
      input->y = event->xmotion.y_root;
      return true;
    case FocusIn:
    case FocusOut: {
      // Focus moved by a grab, or within the window, is not the user's.
      XFocusChangeEvent& focus = event->xfocus;
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return false;
      if (focus.detail == NotifyInferior || focus.detail == NotifyPointer) return false;
      input->kind = event->type == FocusIn ? InputKind::FocusGained : InputKind::FocusLost;
      return true;
    }
    case ClientMessage:
      if (static_cast<Atom>(event->xclient.data.l[0]) != loop->desktop->closeRequest ||
          loop->desktop->closeRequest == 0)
        return false;
      input->kind = InputKind::CloseRequest;
      return true;
    default:
      return false;
  }
}

void noteSize(LoopState* loop, const XConfigureEvent& event) {
  int width = 0, height = 0;
  if (resizedTo(loop->desktop, event, &width, &height)) noteWantedSize(&loop->wanted, width, height);
}

// The saver takes its size at creation only: a new size is a new saver.
void followResize(LoopState* loop) {
  if (!sizeChangeSettled(&loop->wanted, loop->saver)) return;
  loop->saver = remakeSaverAt(loop->saver, glxBackend(), loop->surface, loop->wanted);
  if (!loop->saver) {
    report("cannot create the saver window again at the new size");
    loop->closing = true;
  }
}

void noteHiddenBy(LoopState* loop, HiddenBy cause, bool hidden) {
  if (noteHidden(&loop->visibility, cause, hidden)) loop->drawNow = true;
}

// Map and unmap of the window, or of a preview's parent (which hides the
// child with it), are asked again of the server: only a viewable window
// can be seen.
bool followVisibility(LoopState* loop, const XEvent& event) {
  const X11Window& desktop = *loop->desktop;
  switch (event.type) {
    case MapNotify:
    case UnmapNotify:
      if (event.xany.window != desktop.window && event.xany.window != desktop.sizeSource)
        return false;
      noteHiddenBy(loop, kHiddenUnmapped, !windowViewable(desktop.display, desktop.window));
      return true;
    case VisibilityNotify:
      if (event.xvisibility.window != desktop.window) return false;
      noteHiddenBy(loop, kHiddenCovered, event.xvisibility.state == VisibilityFullyObscured);
      return true;
    default:
      return false;
  }
}

// A monitor that was off is on again after input: asked at once, not at
// the next second.
void followScreenPower(LoopState* loop, uint64_t now, bool askNow) {
  bool off = false;
  if (askScreenPower(&loop->power, loop->desktop->display, now, askNow, &off))
    noteHiddenBy(loop, kHiddenScreenOff, off);
}

void handleEvent(LoopState* loop, XEvent* event) {
  if (loop->plan->followsMonitors && monitorsMayHaveChanged(loop->desktop->display, *event)) {
    loop->plan->layoutDueMs = monotonicMs() + kLayoutSettleMs;
    return;
  }
  if (event->type == ConfigureNotify) {
    noteSize(loop, event->xconfigure);
    return;
  }
  if (followVisibility(loop, *event)) return;
  if (event->type == DestroyNotify && event->xdestroywindow.window == loop->desktop->window) {
    loop->windowGone = true;
    loop->closing = true;
    return;
  }
  InputEvent input;
  if (!translateInput(loop, event, &input)) return;
  if (inputCloses(&loop->watch, input)) loop->closing = true;
  if (loop->visibility.hiddenBy & kHiddenScreenOff) followScreenPower(loop, monotonicMs(), true);
}

// A new layout, once it has held: the savers of monitors gone end, new
// monitors get theirs, and this window moves to the first monitor (a new
// size rebuilds the saver at once, the wait being over).
void followMonitors(LoopState* loop) {
  MonitorPlan* plan = loop->plan;
  if (!plan->layoutDueMs || monotonicMs() < plan->layoutDueMs) return;
  plan->layoutDueMs = 0;
  MonitorLayout now = readMonitors(loop->desktop->display);
  if (sameLayout(now, plan->layout)) return;
  plan->layout = now;
  followLayout(&plan->others, now, plan->pointerX, plan->pointerY);
  const MonitorArea& first = now.areas[0];
  XMoveResizeWindow(loop->desktop->display, loop->desktop->window, first.x, first.y, first.width,
                    first.height);
  if (first.width != loop->wanted.width || first.height != loop->wanted.height)
    loop->wanted = SettlingSize{first.width, first.height, monotonicMs()};
}

void drainEvents(LoopState* loop) {
  Display* display = loop->desktop->display;
  while (!loop->closing && XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(loop, &event);
  }
}

// Events a round trip has already read in are not waited for. A stop
// signal ends the wait early: EINTR, or its pipe when it came just before
// the wait began (a hidden saver waits with no time limit).
void waitForEvents(Display* display, int milliseconds) {
  if (XEventsQueued(display, QueuedAlready) > 0) return;
  XFlush(display);
  pollfd ends[2] = {{ConnectionNumber(display), POLLIN, 0}, {stopSignalFd(), POLLIN, 0}};
  poll(ends, stopSignalFd() >= 0 ? 2 : 1, milliseconds);
}

// While hidden nothing is timed but the power question and a size change
// waiting to hold: -1 (wait for an event) when neither is due.
int hiddenWaitMs(const LoopState& loop, uint64_t now) {
  int wait = msUntilPowerAsk(loop.power, now);
  uint64_t dues[] = {loop.wanted.dueMs, loop.plan->layoutDueMs,
                     loop.plan->others.count > 0 ? now + kMonitorCheckMs : 0};
  for (uint64_t due : dues) {
    if (!due) continue;
    int until = due > now ? static_cast<int>(due - now) : 0;
    if (wait < 0 || until < wait) wait = until;
  }
  return wait;
}

// Timer ticks do not pile up: a late tick is delivered once, and the next
// one is due at the next whole period, as a window timer behaves. Nothing
// is drawn while the window cannot be seen; the frame after is due at once.
void runLoop(LoopState* loop) {
  Display* display = loop->desktop->display;
  uint64_t nextTick = monotonicMs() + loop->saver->timerPeriodMs;
  for (;;) {
    drainEvents(loop);
    if (stopRequested() || lastX11Error().happened) loop->closing = true;
    // Input on another monitor's window ends them all.
    if (monitorProcessEndedByInput(&loop->plan->others)) loop->closing = true;
    if (!loop->closing) followMonitors(loop);
    if (!loop->closing) followResize(loop);
    if (loop->closing) return;
    uint64_t now = monotonicMs();
    followScreenPower(loop, now, false);
    if (!saverSeen(loop->visibility)) {
      waitForEvents(display, hiddenWaitMs(*loop, now));
      continue;
    }
    if (loop->drawNow) {
      loop->drawNow = false;
      nextTick = now;
    }
    if (!loop->saver->timerRunning) {
      waitForEvents(display, 100);
      continue;
    }
    if (now < nextTick) {
      waitForEvents(display, static_cast<int>(nextTick - now));
      continue;
    }
    sched_yield();  // the rest of this time slice is the desktop's
    deliverTick(loop->saver);
    XFlush(display);
    nextTick = nextTickAfter(nextTick, now, loop->saver->timerPeriodMs);
  }
}

int reportXError(bool windowGone) {
  const X11ErrorRecord& error = lastX11Error();
  // Drawing into a window that has just been destroyed fails; that is the
  // window's end, not a fault.
  if (!error.happened || (windowGone && x11ErrorIsVanishedWindow(error))) return 0;
  char line[256];
  std::snprintf(line, sizeof line, "X error: %s (request %d, resource 0x%lx)", error.text,
                error.requestCode, static_cast<unsigned long>(error.resource));
  report(line);
  return 1;
}

// WM_CREATE has been forwarded; false when it left no rendering context.
bool saverCanDraw(Display* display, HWND saver) {
  XSync(display, False);
  if (saverHasContext(saver) || lastX11Error().happened) return true;  // an error says why
  const char* why = glxBackend()->lastError();
  report(std::string("no OpenGL context: ") + (why ? why : "unknown reason"));
  return false;
}

int hostSaver(Display* display, X11Window* desktop, MonitorPlan* plan) {
  // The library's own creation work comes first: where the pointer starts.
  int pointerX = 0, pointerY = 0;
  pointerPosition(*desktop, &pointerX, &pointerY);
  if (plan->perMonitor) {
    pointerX = plan->pointerX;
    pointerY = plan->pointerY;
  }
  GlxSurface surface{display, desktop->window, desktop->visual};
  HWND saver = createSaverWindowOn(glxBackend(), &surface, desktop->width, desktop->height);
  if (!saver) {
    report("cannot create the saver window");
    return 1;
  }
  LoopState loop{desktop, &surface, saver, watchInput(desktop->mode, pointerX, pointerY),
                 false, false, {desktop->width, desktop->height, 0}, SaverVisibility{0},
                 watchScreenPower(display), false, plan};
  // A window given to us may be hidden already; the covering is heard of
  // only when it changes.
  noteHiddenBy(&loop, kHiddenUnmapped, !windowViewable(display, desktop->window));
  bool drawing = saverCanDraw(display, saver);
  if (drawing) {
    // One process holds the input for every monitor.
    bool takesInput = desktop->mode == SaverMode::FullScreen &&
                      (!plan->perMonitor || plan->followsMonitors);
    if (takesInput && !takeInput(*desktop, stopRequested) && !stopRequested())
      report("could not take the keyboard and pointer; input may not close the saver");
    runLoop(&loop);
  }
  endMonitorProcesses(&plan->others);
  if (loop.saver) destroySaverWindow(loop.saver);
  XSync(display, False);
  bool gone = loop.windowGone || !windowExists(display, desktop->window);
  closeX11Window(desktop, gone);
  if (!drawing) return 1;
  return reportXError(gone);
}

}  // namespace

namespace {

// Full screen without --span: this process's monitor, and the others'
// processes started before this one's saver is made, so that all come up
// together. False for an assignment that cannot be read.
bool planMonitors(Display* display, const X11Request& command, MonitorPlan* plan) {
  *plan = MonitorPlan{};
  if (command.mode != SaverMode::FullScreen || command.span) return true;
  plan->perMonitor = true;
  MonitorAssignment given{};
  bool malformed = false;
  if (assignedMonitor(&given, &malformed)) {
    plan->area = given.area;
    plan->pointerX = given.pointerX;
    plan->pointerY = given.pointerY;
    return true;
  }
  if (malformed) return false;
  plan->followsMonitors = true;
  plan->layout = readMonitors(display);
  plan->area = plan->layout.areas[0];
  X11Window probe{};
  probe.display = display;
  pointerPosition(probe, &plan->pointerX, &plan->pointerY);
  // Word of a change from now on, so none is missed between here and the loop.
  watchMonitors(display);
  XWindowAttributes root;
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  XSelectInput(display, DefaultRootWindow(display), root.your_event_mask | StructureNotifyMask);
  followLayout(&plan->others, plan->layout, plan->pointerX, plan->pointerY);
  return true;
}

}  // namespace

int runX11Host(const X11Request& command) {
  std::string why;
  Display* display = openX11Display(&why);
  if (!display) {
    report(why);
    return 1;
  }
  MonitorPlan plan;
  if (!planMonitors(display, command, &plan)) {
    report("WISPS_X11_MONITOR is set but is not a monitor's area (x,y,width,height,x,y)");
    return 2;
  }
  X11Window desktop;
  WindowFailure failure = WindowFailure::NoVisual;
  int status = 0;
  if (!openX11Window(display, command, &desktop, &failure, &why,
                         plan.perMonitor ? &plan.area : nullptr)) {
    endMonitorProcesses(&plan.others);
    if (stopRequested()) return 0;  // stopped before the saver was up: nothing went wrong
    report(why);
    status = failure == WindowFailure::BadWindowId ? 2 : 1;
  } else {
    status = hostSaver(display, &desktop, &plan);
  }
  XSync(display, False);  // the connection itself closes with the process
  return status;
}
