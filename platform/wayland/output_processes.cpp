// The processes that draw on each output, and the first process's watch
// over outputs coming, going and coming back, and over children that die.
#include "platform/wayland/output_processes.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_schedule.h"

#include <string>
#include <wayland-client.h>

namespace {

// What a forked output process is given.
struct OutputStart {
  OutputProcesses* processes;
  WaylandGlobals* globals;
  uint32_t name;  // the output's global: indices may differ on a new connection
  const OutputRunner* runner;
};

int runOutputProcess(void* state) {
  const OutputStart& start = *static_cast<OutputStart*>(state);
  *start.processes = OutputProcesses{};  // the parent's children are not this one's
  std::string why;
  if (!connectWayland(start.globals, &why)) return 1;
  for (int k = 0; k < start.globals->outputCount; ++k)
    if (start.globals->outputs[k].name == start.name) return start.runner->run(start.runner->host, k);
  return kOutputGoneStatus;
}

}  // namespace

pid_t startOutputProcess(OutputProcesses* processes, WaylandGlobals* globals, int index,
                         const OutputRunner& runner) {
  OutputStart start{processes, globals, globals->outputs[index].name, &runner};
  int parentConnection = wl_display_get_fd(globals->display);
  return startForked(runOutputProcess, &start, &parentConnection, 1);
}

void startOutputProcesses(OutputProcesses* processes, WaylandGlobals* globals,
                          const OutputRunner& runner) {
  for (int i = 1; i < globals->outputCount; ++i)
    if (pid_t pid = startOutputProcess(processes, globals, i, runner))
      processes->children[processes->count++] = pid;
}


bool childEndedByInput(OutputProcesses* processes) {
  for (int i = 0; i < processes->count; ++i) {
    int status = 0;
    if (childEnded(&processes->children[i], &status) && childEndOf(status) != ChildEnd::OutputGone)
      return true;
  }
  return false;
}

bool childrenRunning(OutputProcesses* processes) {
  childEndedByInput(processes);
  for (int i = 0; i < processes->count; ++i)
    if (processes->children[i] > 0) return true;
  return false;
}

void endOutputProcesses(OutputProcesses* processes) {
  endChildren(processes->children, processes->count);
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

// The wallpaper's child on `output` died: it is replaced, unless this was
// the last of kDeathLimit deaths within kDeathWindowMs. False when given up.
static bool replaceAfterDeath(OutputProcesses* processes, WaylandGlobals* globals, int output,
                              int status) {
  std::string which = outputLabel(globals->outputs[output], output);
  if (noteDeath(&processes->deaths[output], monotonicMs())) {
    report("the wallpaper on " + which + " ended " + std::to_string(kDeathLimit) +
           " times within a minute (" + howChildEnded(status) + "); giving up on that output");
    return false;
  }
  report("the wallpaper on " + which + " ended (" + howChildEnded(status) + "); starting it again");
  return true;
}

// Looks at the children that ended. Returns -1 while the watch goes on,
// else the status the whole ends with.
static int followEnds(OutputProcesses* processes, WaylandGlobals* globals, bool wallpaper) {
  for (int slot = 0; slot < processes->count; ++slot) {
    int status = 0;
    if (!childEnded(&processes->children[slot], &status)) continue;
    int output = outputOfSlot(processes, slot);
    if (output < 0) continue;
    int& mark = processes->wallpaperOf[output];
    ChildEnd end = childEndOf(status);
    if (end == ChildEnd::OutputGone) {
      mark = kClosed;
    } else if (!wallpaper) {
      // Input ended it, or it failed and said why, or (a signal) it could not.
      if (end == ChildEnd::Killed)
        report("the saver on " + outputLabel(globals->outputs[output], output) + " ended (" +
               howChildEnded(status) + ")");
      return end == ChildEnd::Input ? 0 : 1;
    } else if (end == ChildEnd::Killed) {
      mark = replaceAfterDeath(processes, globals, output, status) ? kNoChild : kGivenUp;
    } else if (end == ChildEnd::Input) {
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
      processes->deaths[output] = DeathRecord{};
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
  endOutputProcesses(processes);
  return status;
}
