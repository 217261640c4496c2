// Child processes, the one way every host starts them: another monitor's
// or output's saver, the saver an idle notice runs. A child either runs the
// program again (after the OpenGL driver is loaded a fork cannot draw) or a
// function of this one's in a fork; either way it ends with its parent, it
// keeps none of the parent's descriptors, and it is named `wisps`.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

/// How a child ended, from its wait status.
enum class ChildEnd {
  Input,       // exit 0: input ended it (or a stop signal to it alone)
  OutputGone,  // kChildOutputGoneStatus: its monitor or output went away
  Failed,      // another exit status: it said why
  Killed,      // a signal it could not catch
};

/// The exit status of a child whose output or monitor went away.
const int kChildOutputGoneStatus = 3;

ChildEnd childEndOf(int waitStatus);
/// "signal 9, Killed" or "exit status 1", for a line about it.
std::string howChildEnded(int waitStatus);

/// Whether the child should end when this process does (PR_SET_PDEATHSIG).
enum class WithParent { Ends, Outlives };

/// Runs the program again with `arguments` (argv[1] on), and `variable`
/// set to `value` in its environment when `variable` is not null. Its pid,
/// or 0 when it could not be had.
pid_t startProgram(const std::vector<std::string>& arguments, const char* variable,
                   const char* value, WithParent parent);
/// Forks a child that runs `run(state)` and exits with what it returns.
/// `closeFds` (count of them) are closed in the child first: the parent's
/// connections. Its pid, or 0.
pid_t startForked(int (*run)(void* state), void* state, const int* closeFds, int closeCount);

/// A descriptor no forked child keeps (a lock, a name held on a bus): it is
/// closed in each, beside the ones startForked is given.
void keepFromChildren(int fd);

/// Whether `*pid` has ended; its wait status then, and `*pid` becomes 0.
bool childEnded(pid_t* pid, int* waitStatus);
/// Stops every child of `pids` (SIGTERM), waits for each, and zeroes them.
void endChildren(pid_t* pids, int count);

/// The give-up rule for a child that keeps dying: this many deaths ...
const int kDeathLimit = 5;
/// ... within this long.
const uint64_t kDeathWindowMs = 60000;

struct DeathRecord {
  uint64_t atMs[kDeathLimit];  // the last deaths, oldest first; 0 for none
};

/// Notes a death at `nowMs`: true when it is the kDeathLimit-th within
/// kDeathWindowMs (give up), false while it may be replaced.
bool noteDeath(DeathRecord* record, uint64_t nowMs);
