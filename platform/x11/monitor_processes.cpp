// Starting, watching and ending the other monitors' processes. Each is the
// program run again (fork, then exec), since a process that has loaded the
// OpenGL driver cannot be forked into a second working one.
#include "platform/x11/monitor_processes.h"

#include "platform/non_windows/child_processes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kAssignmentVariable[] = "WISPS_X11_MONITOR";
const char kFirstVariable[] = "WISPS_X11_FIRST";

pid_t startMonitorProcess(const MonitorProcesses& processes, const MonitorAssignment& assignment) {
  char value[128];
  std::snprintf(value, sizeof value, "%d,%d,%d,%d,%d,%d", assignment.area.x, assignment.area.y,
                assignment.area.width, assignment.area.height, assignment.pointerX,
                assignment.pointerY);
  // It outlives the first process, and takes over its role (monitor_takeover).
  // The first's id comes in the environment: a child that starts after the
  // first has gone would take its new parent for it.
  setenv(kFirstVariable, std::to_string(getpid()).c_str(), 1);
  return startProgram(processes.arguments, kAssignmentVariable, value, WithParent::Outlives);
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

pid_t firstProcessId() {
  const char* value = std::getenv(kFirstVariable);
  char* end = nullptr;
  long pid = value ? std::strtol(value, &end, 10) : 0;
  if (!value || *end || pid <= 1) return getppid();  // started by hand: the parent
  return static_cast<pid_t>(pid);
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

// The child's pidfd, added to the watch; -1 when either cannot be had
// (the first process then looks at its children now and then). A child
// not yet waited for is ours: its pid cannot have been taken again.
int watchEnd(MonitorProcesses* processes, pid_t pid) {
  if (!processes->watchMade) {
    processes->watchMade = true;
    processes->endsWatch = epoll_create1(EPOLL_CLOEXEC);
  }
  if (processes->endsWatch < 0) return -1;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return -1;
  epoll_event readable{};
  readable.events = EPOLLIN;
  if (epoll_ctl(processes->endsWatch, EPOLL_CTL_ADD, fd, &readable) == 0) return fd;
  close(fd);
  return -1;
}

// Once its child has been waited for; closing it takes it out of the watch.
void closeEnd(MonitorProcesses* processes, int i) {
  if (processes->ends[i] >= 0) close(processes->ends[i]);
  processes->ends[i] = -1;
}

void endProcess(MonitorProcesses* processes, int i) {
  endChildren(&processes->children[i], 1);
  closeEnd(processes, i);
}

int endsDescriptor(const void* data) {
  const MonitorProcesses* processes = static_cast<const MonitorProcesses*>(data);
  return processes->watchMade && processes->count > 0 ? processes->endsWatch : -1;
}

PauseReport followEnds(void*) { return PauseReport{false, false}; }

}  // namespace

void followLayout(MonitorProcesses* processes, const MonitorLayout& layout, int pointerX,
                  int pointerY) {
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0 && !drawnOn(layout, processes->areas[i])) endProcess(processes, i);
  int kept = 0;  // the slots of ended processes are given up
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) {
      processes->children[kept] = processes->children[i];
      processes->ends[kept] = processes->ends[i];
      processes->areas[kept++] = processes->areas[i];
    }
  processes->count = kept;
  for (int i = 1; i < layout.count && processes->count < kMaxMonitors; ++i) {
    if (processOn(*processes, layout.areas[i]) >= 0) continue;
    if (pid_t pid = startMonitorProcess(*processes, {layout.areas[i], pointerX, pointerY})) {
      processes->children[processes->count] = pid;
      processes->ends[processes->count] = watchEnd(processes, pid);
      processes->areas[processes->count++] = layout.areas[i];
    }
  }
}

bool monitorProcessEndedByInput(MonitorProcesses* processes) {
  bool input = false;
  for (int i = 0; i < processes->count; ++i) {
    int status = 0;
    if (!childEnded(&processes->children[i], &status)) continue;
    closeEnd(processes, i);
    if (childEndOf(status) == ChildEnd::Input) input = true;
  }
  return input;
}

PauseSource monitorEndsSource(MonitorProcesses* processes) {
  return PauseSource{processes, endsDescriptor, followEnds, kHiddenNothing};
}

bool monitorProcessesNeedLooks(const MonitorProcesses& processes) {
  for (int i = 0; i < processes.count; ++i)
    if (processes.children[i] > 0 && processes.ends[i] < 0) return true;
  return false;
}

void endMonitorProcesses(MonitorProcesses* processes) {
  endChildren(processes->children, processes->count);
  for (int i = 0; i < processes->count; ++i) closeEnd(processes, i);
  processes->count = 0;
  if (processes->watchMade && processes->endsWatch >= 0) close(processes->endsWatch);
  processes->watchMade = false;
}
