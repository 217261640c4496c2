// One drawing process per output. Full screen as an xdg toplevel covers
// each output but the first with a child process of its own (one saver per
// process); on layer-shell, and for the wallpaper, the first process only
// watches, with a child on each output as outputs come, go and come back.
// Each child has its own connection to the compositor.
#pragma once

#include "platform/non_windows/child_processes.h"
#include "platform/wayland/wayland_globals.h"

#include <sys/types.h>

/// How an output's process ends when its output went away, not by input.
const int kOutputGoneStatus = kChildOutputGoneStatus;
/// How often a process with children looks at them.
const int kChildCheckMs = 500;

/// What runs on each output, with the host's state as `host`: the saver on
/// output `index` of a fresh connection (its exit status), and the read of
/// the compositor's events for up to `milliseconds` (false once the
/// connection is gone).
struct OutputRunner {
  int (*run)(void* host, int index);
  bool (*pump)(void* host, int milliseconds);
  void* host;
};

struct OutputProcesses {
  pid_t children[kMaxOutputs];  // 0 for a slot whose process ended
  int count;
  int wallpaperOf[kMaxOutputs];  // the slot of each output's child, or a mark (.cpp)
  unsigned changesAtStart[kMaxOutputs];  // the output's changes when its child started
  uint32_t nameAtStart[kMaxOutputs];  // and its name (a new output may take a gone one's slot)
  DeathRecord deaths[kMaxOutputs];  // each output's children's last deaths: the wallpaper gives up
};

/// Forks a process for output `index` of `globals` that runs the runner on
/// a connection of its own; its pid, or 0 when it could not be had.
pid_t startOutputProcess(OutputProcesses* processes, WaylandGlobals* globals, int index,
                         const OutputRunner& runner);
/// Full screen: a process for every output but the first.
void startOutputProcesses(OutputProcesses* processes, WaylandGlobals* globals,
                          const OutputRunner& runner);
/// Whether a child ended other than by its output going away (input, then).
bool childEndedByInput(OutputProcesses* processes);
bool childrenRunning(OutputProcesses* processes);
/// Stops every child and waits for it.
void endOutputProcesses(OutputProcesses* processes);

/// The first process of the wallpaper, or of full screen on layer-shell:
/// a child on every output, until a stop signal or (full screen) input
/// ends one. An output whose surface the compositor closed (disabled, say)
/// gets a child again once the compositor says the output changed. The
/// wallpaper replaces a child that died, and gives up on an output whose
/// children keep dying. The exit status.
int watchOutputs(OutputProcesses* processes, WaylandGlobals* globals, const OutputRunner& runner,
                 bool wallpaper);
