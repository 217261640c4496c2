// The reasons to pause that a host hears of on descriptors of their own
// (sway's layout, the power supply), kept in one list that the host's one
// wait polls beside the display's connection and the stop pipe. Each
// source reports one HiddenBy cause; the host's SaverVisibility holds it,
// so the one drawing rule decides.
#pragma once

#include "platform/non_windows/visibility.h"

#include <poll.h>

#include <vector>

/// What a source says after taking in what came: whether its cause hides
/// the saver, and whether it halves the frame rate.
struct PauseReport {
  bool hidden;
  bool slowed;
};

/// One pause reason: `descriptor` (-1: nothing to wait on now) is polled
/// for reading; when it is readable, `follow` takes in what came.
struct PauseSource {
  void* data;
  int (*descriptor)(const void* data);
  PauseReport (*follow)(void* data);
  HiddenBy cause;
};

/// A host's sources, with the poll list sized at registration so that a
/// wait allocates nothing.
struct PauseSources {
  std::vector<PauseSource> list;
  std::vector<pollfd> ends;
};

/// Adds `source` and notes what it says now (`follow` is called once).
/// True when that makes the saver seen again.
bool addPauseSource(PauseSources* sources, const PauseSource& source,
                    SaverVisibility* visibility);
/// Empties the list (the sources' own state is their owners').
void clearPauseSources(PauseSources* sources);

/// What ended a wait.
struct WaitResult {
  short displayEvents;  // the display connection's poll events (0: none)
  bool stopSignal;      // the stop pipe became readable
  bool seenAgain;       // a source's report made the saver seen again
};

/// Waits until the display's descriptor or a source's is readable (or hung
/// up), a stop signal arrives (stopSignalFd) or `milliseconds` pass
/// (kNoWaitLimit: no limit). Each source woken is followed and its report
/// noted in `visibility`. A negative `displayFd`, or no sources, is skipped.
WaitResult waitForEvents(int displayFd, PauseSources* sources, SaverVisibility* visibility,
                         int milliseconds);
