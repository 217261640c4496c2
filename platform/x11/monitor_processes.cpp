// Starting, watching and ending the other monitors' processes. Each is the
// program run again (fork, then exec), since a process that has loaded the
// OpenGL driver cannot be forked into a second working one.
#include "platform/x11/monitor_processes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs one child process per extra monitor and keeps the table of them in step with the layout.
// The parent passes each child its area and the pointer position through this environment
// variable, which the child reads back with assignedMonitor. A child's exit status is the only
// word that comes back: zero means input ended it. Slots hold a pid, or 0 once the child has been
// reaped.
const char kAssignmentVariable[] = "WISPS_X11_MONITOR";

pid_t startMonitorProcess(const MonitorAssignment& assignment) {
  char value[128];
  std::snprintf(value, sizeof value, "%d,%d,%d,%d,%d,%d", assignment.area.x, assignment.area.y,
                assignment.area.width, assignment.area.height, assignment.pointerX,
                assignment.pointerY);
  pid_t pid = fork();
  // The parent leaves here with the pid, or 0 if the fork failed; only the child runs the lines
  // below.
  if (pid != 0) return pid > 0 ? pid : 0;
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // the first process gone: this one goes too
  long open = sysconf(_SC_OPEN_MAX);
  // Drops inherited descriptors, the parent's X connection among them, but keeps the standard
  // three. A limit of 1024 closes 3 to 1023; an unknown or larger limit stops at 4095.
  for (int fd = 3; fd < (open > 0 && open < 4096 ? open : 4096); ++fd) close(fd);
  // Set after the fork, so the parent's own environment never marks it as an assigned process.
  setenv(kAssignmentVariable, value, 1);
  char program[] = "wisps", fullScreen[] = "-s", x11[] = "--x11";
  char* argv[] = {program, fullScreen, x11, nullptr};
  execv("/proc/self/exe", argv);
  // Reached only if exec fails. _exit skips the exit handlers copied from the parent, and the
  // nonzero code keeps the failure from counting as input.
  _exit(127);
}

}  // namespace

bool assignedMonitor(MonitorAssignment* out, bool* malformed) {
  *malformed = false;
  const char* value = std::getenv(kAssignmentVariable);
  if (!value) return false;
  MonitorAssignment got{};
  char rest = 0;
  // The trailing %c detects leftovers: "0,0,800,600,5,5" reads 6 items, but the same text with an
  // "x" appended reads 7 and is refused.
  int read = std::sscanf(value, "%d,%d,%d,%d,%d,%d%c", &got.area.x, &got.area.y, &got.area.width,
                         &got.area.height, &got.pointerX, &got.pointerY, &rest);
  if (read != 6 || got.area.width <= 0 || got.area.height <= 0 || got.area.width > 32767 ||
      got.area.height > 32767) {
    *malformed = true;
    return false;
  }
  *out = got;
  return true;
}

namespace {

bool drawnOn(const MonitorLayout& layout, const MonitorArea& area) {
  // Starts at 1 because area 0 belongs to the first process itself.
  for (int i = 1; i < layout.count; ++i)
    if (sameArea(layout.areas[i], area)) return true;
  return false;
}

int processOn(const MonitorProcesses& processes, const MonitorArea& area) {
  for (int i = 0; i < processes.count; ++i)
    if (processes.children[i] > 0 && sameArea(processes.areas[i], area)) return i;
  return -1;
}

void endProcess(MonitorProcesses* processes, int i) {
  kill(processes->children[i], SIGTERM);
  waitpid(processes->children[i], nullptr, 0);
  // Once reaped, the pid may be reused by the system, so it must not be signalled again.
  processes->children[i] = 0;
}

}  // namespace

void followLayout(MonitorProcesses* processes, const MonitorLayout& layout, int pointerX,
                  int pointerY) {
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0 && !drawnOn(layout, processes->areas[i])) endProcess(processes, i);
  int kept = 0;  // the slots of ended processes are given up
  // Packs the live slots in place, keeping their order: children {0, 41, 42} become {41, 42} with
  // a count of 2.
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) {
      processes->children[kept] = processes->children[i];
      processes->areas[kept++] = processes->areas[i];
    }
  processes->count = kept;
  for (int i = 1; i < layout.count && processes->count < kMaxMonitors; ++i) {
    if (processOn(*processes, layout.areas[i]) >= 0) continue;
    // A failed start takes no slot, so the next call for a layout with this monitor tries again.
    if (pid_t pid = startMonitorProcess({layout.areas[i], pointerX, pointerY})) {
      processes->children[processes->count] = pid;
      processes->areas[processes->count++] = layout.areas[i];
    }
  }
}

bool monitorProcessEndedByInput(MonitorProcesses* processes) {
  bool input = false;
  // Goes through every slot even after input is found, so that each ended child is reaped.
  for (int i = 0; i < processes->count; ++i) {
    int status = 0;
    if (processes->children[i] <= 0 ||
        waitpid(processes->children[i], &status, WNOHANG) != processes->children[i])
      continue;
    processes->children[i] = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) input = true;
  }
  return input;
}

void endMonitorProcesses(MonitorProcesses* processes) {
  // Signals all of them before waiting for any, so they shut down side by side.
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) kill(processes->children[i], SIGTERM);
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) waitpid(processes->children[i], nullptr, 0);
  processes->count = 0;
}
