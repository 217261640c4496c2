// One drawing process per output. Full screen covers each output but the
// first with a child process of its own (one saver per process); the
// wallpaper's first process only watches, starting a child for each output
// as outputs come. Each child has its own connection to the compositor.
#pragma once

#include "platform/wayland/wayland_globals.h"

#include <sys/types.h>

/// How an output's process ends when its output went away, not by input.
const int kOutputGoneStatus = 3;
/// How often a process with children looks at them.
const int kChildCheckMs = 500;

/// Runs the saver on output `index` of a fresh connection; the exit status.
typedef int (*OutputHost)(int index);

struct OutputProcesses {
  pid_t children[kMaxOutputs];  // 0 for a slot whose process ended
  int count;
  int wallpaperOf[kMaxOutputs];  // the wallpaper's child for each output (see below)
};

/// Forks a process for output `index` of `globals` that runs `host` on a
/// connection of its own; its pid, or 0 when it could not be had.
pid_t startOutputProcess(OutputProcesses* processes, WaylandGlobals* globals, int index,
                         OutputHost host);
/// Full screen: a process for every output but the first.
void startOutputProcesses(OutputProcesses* processes, WaylandGlobals* globals, OutputHost host);
/// Whether a child ended other than by its output going away (input, then).
bool childEndedByInput(OutputProcesses* processes);
bool childrenRunning(OutputProcesses* processes);
/// Stops every child and waits for it.
void endChildren(OutputProcesses* processes);

/// Before the wallpaper's first followWallpapers.
void startWallpapers(OutputProcesses* processes);
/// Starts a wallpaper on every output that has none; false when one ended
/// in failure (it said why).
bool followWallpapers(OutputProcesses* processes, WaylandGlobals* globals, OutputHost host);
