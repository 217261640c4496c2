// When the first process of full screen over several monitors goes (a
// crash, the OOM killer), the other monitors' processes go on drawing and
// one of them takes over its role: the keyboard and pointer, and ending the
// others when input ends it. The pointer reference is each one's already
// (given at its start), so a move still counts from where it began.
#pragma once

#include "platform/non_windows/pause_sources.h"
#include "platform/x11/x11_windows.h"

#include <cstdint>
#include <sys/types.h>

struct MonitorTakeover {
  pid_t firstPid;       // the first process: every window of the saver is marked with it
  bool orphaned;        // this monitor's process outlived the first
  bool leading;         // it holds the input, and ends the others
  int firstEnd;         // a pidfd of the first, readable once it ends; -1 for none
  uint64_t nextLookMs;  // without firstEnd, or orphaned and not leading: the next look
  Window leaderWindow;  // orphaned, not leading: the leader's window, watched for its end
};


/// Marks this process's window with the saver's first process, for the
/// one that takes over to find the others by.
void joinSaverGroup(MonitorTakeover* takeover, const X11Window& window, bool first);
/// A monitor's process hears of its first's end on the first's pidfd:
/// a wait descriptor that hides nothing.
PauseSource firstProcessSource(MonitorTakeover* takeover);
/// When a monitor's process looks next for its first process or the
/// grab; 0 for none (it waits on the pidfd alone).
uint64_t takeoverLookDueMs(const MonitorTakeover& takeover);
/// In a monitor's process, once due: whether the first has gone and, if
/// so, the input taken when nobody holds it.
void followFirstProcess(MonitorTakeover* takeover, const X11Window& window, uint64_t nowMs);
/// An event on the leader's window, taken in (its end makes the grab due
/// now); false for any other.
bool followLeaderEvent(MonitorTakeover* takeover, const XEvent& event);
/// The one that took over, ending: the others of the saver end too.
void endFellowSavers(const MonitorTakeover& takeover, const X11Window& window);
/// Closes the pidfd.
void leaveSaverGroup(MonitorTakeover* takeover);
