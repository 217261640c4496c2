// The processes that draw on each output, and the first process's watch
// over outputs coming, going and coming back, and over children that die.
#include "platform/wayland/output_processes.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_schedule.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

pid_t startOutputProcess(OutputProcesses* processes, WaylandGlobals* globals, int index,
                         const OutputRunner& runner) {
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
    if (globals->outputs[k].name == name) _exit(runner.run(runner.host, k));
  _exit(kOutputGoneStatus);
}

void startOutputProcesses(OutputProcesses* processes, WaylandGlobals* globals,
                          const OutputRunner& runner) {
  for (int i = 1; i < globals->outputCount; ++i)
    if (pid_t pid = startOutputProcess(processes, globals, i, runner))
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

// An output's slot, or one of these marks: no child yet (one is started);
// its surface closed (asked again once the output changes); given up.
static const int kNoChild = -1;
static const int kClosed = -2;
static const int kGivenUp = -3;

static int outputOfSlot(OutputProcesses* processes, int slot) {
  for (int output = 0; output < kMaxOutputs; ++output)
    if (processes->wallpaperOf[output] == slot) return output;
  return -1;
}

// A slot for a new child: a fresh one, or one whose process ended; -1 if none.
static int freeSlot(OutputProcesses* processes) {
  for (int child = 0; child < processes->count; ++child)
    if (processes->children[child] <= 0 && outputOfSlot(processes, child) < 0) return child;
  if (processes->count < kMaxOutputs) return processes->count++;
  return -1;
}

static std::string howItEnded(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = strsignal(WTERMSIG(status));
    return "signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(", ") + name : "");
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// The wallpaper's child on `output` died: it is replaced, unless this was
// the last of kDeathLimit deaths within kDeathWindowMs. False when given up.
static bool noteDeath(OutputProcesses* processes, WaylandGlobals* globals, int output, int status) {
  uint64_t* died = processes->diedAtMs[output];
  for (int i = 0; i + 1 < kDeathLimit; ++i) died[i] = died[i + 1];
  uint64_t now = monotonicMs();
  died[kDeathLimit - 1] = now;
  std::string which = outputLabel(globals->outputs[output], output);
  if (died[0] != 0 && now - died[0] < kDeathWindowMs) {
    report("the wallpaper on " + which + " ended " + std::to_string(kDeathLimit) +
           " times within a minute (" + howItEnded(status) + "); giving up on that output");
    return false;
  }
  report("the wallpaper on " + which + " ended (" + howItEnded(status) + "); starting it again");
  return true;
}

// Looks at the children that ended. Returns -1 while the watch goes on,
// else the status the whole ends with.
static int followEnds(OutputProcesses* processes, WaylandGlobals* globals, bool wallpaper) {
  for (int slot = 0; slot < processes->count; ++slot) {
    int status = 0;
    if (!childEnded(processes, slot, &status)) continue;
    int output = outputOfSlot(processes, slot);
    if (output < 0) continue;
    int& mark = processes->wallpaperOf[output];
    if (endedWith(status, kOutputGoneStatus)) {
      mark = kClosed;
    } else if (!wallpaper) {
      // Input ended it, or it failed and said why, or (a signal) it could not.
      if (WIFSIGNALED(status))
        report("the saver on " + outputLabel(globals->outputs[output], output) + " ended (" +
               howItEnded(status) + ")");
      return endedWith(status, 0) ? 0 : 1;
    } else if (WIFSIGNALED(status)) {
      mark = noteDeath(processes, globals, output, status) ? kNoChild : kGivenUp;
    } else if (endedWith(status, 0)) {
      mark = kNoChild;  // a stop signal to that child alone: it starts again
    } else {
      return 1;  // it failed and said why; the same would fail again
    }
  }
  return -1;
}

// Starts a child on every output that should have one; false when every
// output has gone away.
static bool startMissing(OutputProcesses* processes, WaylandGlobals* globals,
                         const OutputRunner& runner) {
  bool present = false;
  for (int output = 0; output < globals->outputCount; ++output) {
    const WaylandOutput& place = globals->outputs[output];
    int& mark = processes->wallpaperOf[output];
    // A new output in the slot of one gone: what was known of that one goes.
    if (place.name != processes->nameAtStart[output] && (mark == kClosed || mark == kGivenUp)) {
      mark = kNoChild;
      for (uint64_t& died : processes->diedAtMs[output]) died = 0;
    }
    present = present || !place.gone;
    if (place.gone || mark == kGivenUp) continue;
    if (mark == kClosed && place.changes != processes->changesAtStart[output]) mark = kNoChild;
    if (mark != kNoChild) continue;
    int slot = freeSlot(processes);
    if (slot < 0) continue;
    processes->changesAtStart[output] = place.changes;
    processes->nameAtStart[output] = place.name;
    processes->children[slot] = startOutputProcess(processes, globals, output, runner);
    if (processes->children[slot] > 0) mark = slot;
  }
  return present;
}

int watchOutputs(OutputProcesses* processes, WaylandGlobals* globals, const OutputRunner& runner,
                 bool wallpaper) {
  *processes = OutputProcesses{};
  for (int& mark : processes->wallpaperOf) mark = kNoChild;
  int status = 0;
  while (!stopRequested()) {
    status = followEnds(processes, globals, wallpaper);
    if (status >= 0) break;
    status = 0;
    // Full screen ends with its last output; the wallpaper waits for the
    // next (a dock or a switch may take them all for a moment).
    if (!startMissing(processes, globals, runner) && !wallpaper) break;
    if (!runner.pump(runner.host, kChildCheckMs)) {
      report("lost the connection to the Wayland compositor");
      status = 1;
      break;
    }
  }
  endChildren(processes);
  return status;
}
