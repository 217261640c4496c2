// Sharing out the monitors at the start and following their layout: the
// first process reads it, starts a process for each other monitor and
// moves its own window to the first.
#include "platform/x11/monitor_following.h"

#include "platform/non_windows/tick_schedule.h"
#include "platform/x11/monitor_processes.h"
#include "platform/x11/monitors.h"
#include "platform/x11/x11_windows.h"

bool planMonitors(Display* display, const X11Request& command, MonitorPlan* plan) {
  *plan = MonitorPlan{};
  if (command.mode != SaverMode::FullScreen || command.span) return true;
  plan->perMonitor = true;
  plan->others.arguments = command.monitorArguments;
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

void noteMonitorsChanged(MonitorPlan* plan) { plan->layoutDueMs = monotonicMs() + kLayoutSettleMs; }

// A new size rebuilds the saver at once, the wait being over.
void followMonitors(X11Host* host) {
  MonitorPlan* plan = &host->plan;
  if (!plan->layoutDueMs || monotonicMs() < plan->layoutDueMs) return;
  plan->layoutDueMs = 0;
  MonitorLayout now = readMonitors(host->window.display);
  if (sameLayout(now, plan->layout)) return;
  plan->layout = now;
  followLayout(&plan->others, now, plan->pointerX, plan->pointerY);
  const MonitorArea& first = now.areas[0];
  XMoveResizeWindow(host->window.display, host->window.window, first.x, first.y, first.width,
                    first.height);
  if (first.width != host->wanted.width || first.height != host->wanted.height)
    host->wanted = SettlingSize{first.width, first.height, monotonicMs()};
}
