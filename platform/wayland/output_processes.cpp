// The processes that draw on each output, and the wallpaper's watch over
// outputs coming and going.
#include "platform/wayland/output_processes.h"

#include "platform/posix/stop_signals.h"

#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

// The compositor closed the wallpaper's layer on this output: it is not
// asked again.
static const int kLayerClosed = -2;

pid_t startOutputProcess(OutputProcesses* processes, WaylandGlobals* globals, int index,
                         OutputHost host) {
  pid_t pid = fork();
  if (pid != 0) return pid > 0 ? pid : 0;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  renewStopSignalPipe();
  processes->count = 0;
  uint32_t name = globals->outputs[index].name;
  close(wl_display_get_fd(globals->display));  // the parent's connection
  std::string why;
  if (!connectWayland(globals, &why)) _exit(1);
  for (int k = 0; k < globals->outputCount; ++k)
    if (globals->outputs[k].name == name) _exit(host(k));
  _exit(kOutputGoneStatus);
}

void startOutputProcesses(OutputProcesses* processes, WaylandGlobals* globals, OutputHost host) {
  for (int i = 1; i < globals->outputCount; ++i)
    if (pid_t pid = startOutputProcess(processes, globals, i, host))
      processes->children[processes->count++] = pid;
}

// The status of child `i` if it has ended; false while it runs.
static bool childEnded(OutputProcesses* processes, int i, int* status) {
  if (processes->children[i] <= 0) return false;
  if (waitpid(processes->children[i], status, WNOHANG) != processes->children[i]) return false;
  processes->children[i] = 0;
  return true;
}

static bool endedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

bool childEndedByInput(OutputProcesses* processes) {
  for (int i = 0; i < processes->count; ++i) {
    int status = 0;
    if (childEnded(processes, i, &status) && !endedWith(status, kOutputGoneStatus)) return true;
  }
  return false;
}

bool childrenRunning(OutputProcesses* processes) {
  childEndedByInput(processes);
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) return true;
  return false;
}

void endChildren(OutputProcesses* processes) {
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) kill(processes->children[i], SIGTERM);
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) waitpid(processes->children[i], nullptr, 0);
  processes->count = 0;
}

void startWallpapers(OutputProcesses* processes) {
  for (int& child : processes->wallpaperOf) child = -1;
}

// A slot for a new child: a fresh one, or one whose process ended; -1 if none.
static int freeSlot(OutputProcesses* processes) {
  if (processes->count < kMaxOutputs) return processes->count++;
  for (int child = 0; child < processes->count; ++child)
    if (processes->children[child] <= 0) return child;
  return -1;
}

bool followWallpapers(OutputProcesses* processes, WaylandGlobals* globals, OutputHost host) {
  for (int i = 0; i < processes->count; ++i) {
    int status = 0;
    if (!childEnded(processes, i, &status)) continue;
    bool gone = endedWith(status, kOutputGoneStatus);
    if (!gone && !endedWith(status, 0)) return false;
    for (int& child : processes->wallpaperOf)
      if (child == i && gone) child = kLayerClosed;
  }
  for (int output = 0; output < globals->outputCount; ++output) {
    int& child = processes->wallpaperOf[output];
    if (globals->outputs[output].gone || child == kLayerClosed) continue;
    if (child >= 0 && processes->children[child] > 0) continue;
    child = freeSlot(processes);
    if (child >= 0) processes->children[child] = startOutputProcess(processes, globals, output, host);
  }
  return true;
}
