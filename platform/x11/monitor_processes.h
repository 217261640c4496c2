// Full screen on several X monitors: the first process draws on the first
// monitor and holds the keyboard and pointer; every other monitor gets a
// process of its own (one saver per process), started afresh from the
// program file, which draws there and takes no input of its own.
#pragma once

#include "platform/non_windows/pause_sources.h"
#include "platform/x11/monitors.h"

#include <string>
#include <sys/types.h>
#include <vector>

/// What a monitor's process is given: where it draws, and where the pointer
/// was when the saver started, the one reference a move is measured from.
struct MonitorAssignment {
  MonitorArea area;
  int pointerX;
  int pointerY;
};

struct MonitorProcesses {
  pid_t children[kMaxMonitors];  // 0 for a slot whose process ended
  int ends[kMaxMonitors];  // each live child's pidfd; -1 when it could not be had
  MonitorArea areas[kMaxMonitors];  // each one's monitor
  int count;
  // An epoll of the children's pidfds, readable once one of them ends:
  // the first process hears of an end without looking. Made with the
  // first child (watchMade); -1 when it could not be.
  int endsWatch;
  bool watchMade;
  std::vector<std::string> arguments;  // each one's command line: the saver's options
};

/// How often the first process looks at the others when the kernel gives
/// no pidfd to hear of their ends by.
const int kMonitorCheckMs = 500;

/// Whether this process was started for one monitor; false for the first
/// (or only) process. A malformed assignment is refused with a reason.
bool assignedMonitor(MonitorAssignment* out, bool* malformed);
/// In a monitor's process, the first process's id as it was given at the
/// start (the parent, while it lasts; a parent gone is not it).
pid_t firstProcessId();
/// A process for every monitor of `layout` but the first: those whose
/// monitor is gone are ended, those whose monitor stays carry on, and a new
/// monitor gets a new one.
void followLayout(MonitorProcesses* processes, const MonitorLayout& layout, int pointerX,
                  int pointerY);
/// Whether one of them ended by input (exit 0) since the last look; one
/// that failed said why and leaves its monitor alone.
bool monitorProcessEndedByInput(MonitorProcesses* processes);
/// The source that wakes the first process's wait when one of them ends;
/// it hides nothing (the loop then looks at them).
PauseSource monitorEndsSource(MonitorProcesses* processes);
/// Whether the first process must look at them now and then: one of them
/// has no pidfd in the watch.
bool monitorProcessesNeedLooks(const MonitorProcesses& processes);
/// Stops every one of them and waits for each.
void endMonitorProcesses(MonitorProcesses* processes);
