// The idle loop: nothing is drawn here and no timer is set; the saver runs
// in a child, so every output's or monitor's processes and their close
// rules stay -s's own.
#include "platform/non_windows/idle_loop.h"

#include "platform/non_windows/child_processes.h"
#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/non_windows/tick_schedule.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without a pidfd (before Linux 5.3), the child is looked at this often.
const int kChildLookMs = 250;

struct SaverRun {
  int (*runSaver)(const void*);
  const void* request;
};

// The saver's processes are a group of their own, so that what a killed
// saver leaves (another monitor's process goes on without its first) can be
// ended before the next saver comes.
int runSaverHere(void* state) {
  const SaverRun& run = *static_cast<SaverRun*>(state);
  setpgid(0, 0);
  return run.runSaver(run.request);
}

enum class SaverWait { Ended, Stopped, SourceLost };

// Waits for the saver to end, handling the source's messages meanwhile (so
// its buffer never fills); its wait status in `status` once Ended. The
// saver is stopped when a stop came first or the source went.
SaverWait waitForSaver(const IdleSource& source, pid_t child, int* status) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  SaverWait result = SaverWait::Stopped;
  for (;;) {
    if (waitpid(child, status, WNOHANG) == child) {
      result = SaverWait::Ended;
      break;
    }
    if (stopRequested()) break;
    if (!source.pump(source.state, pidfd >= 0 ? -1 : kChildLookMs, stopSignalFd(), pidfd)) {
      result = SaverWait::SourceLost;
      break;
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (result != SaverWait::Ended) endChildren(&child, 1);
  return result;
}

// A saver that did not end by input: one line for a signal (a failed saver
// has said why itself). False when it is the last of too many, and no saver
// runs again until input has come and gone.
bool mayRunAgain(int status, DeathRecord* deaths) {
  if (childEndOf(status) == ChildEnd::Killed)
    report("--idle: the saver ended (" + howChildEnded(status) + ")");
  if (!noteDeath(deaths, monotonicMs())) return true;
  report("--idle: the saver ended " + std::to_string(kDeathLimit) +
         " times within a minute; none starts again until input comes and goes");
  return false;
}

}  // namespace

int runIdleLoop(const IdleSource& source, int (*runSaver)(const void*), const void* request) {
  // The last idle notice a saver was run for: a saver that ended by input,
  // or without it because its output went, is not started again until the
  // next notice. One that was killed or failed is, while idleness lasts.
  unsigned started = 0;
  bool again = false;
  DeathRecord deaths{};
  SaverRun run{runSaver, request};
  while (!stopRequested()) {
    if (*source.idle && (*source.idled != started || again)) {
      started = *source.idled;
      again = false;
      pid_t child = startForked(runSaverHere, &run, &source.fd, 1);
      if (child <= 0) {
        report("--idle: could not start the saver: " + std::string(std::strerror(errno)));
        continue;  // the next notice tries again
      }
      int status = 0;
      SaverWait wait = waitForSaver(source, child, &status);
      if (wait == SaverWait::SourceLost) {
        report(source.lostLine);
        return 1;
      }
      if (wait == SaverWait::Stopped) break;
      ChildEnd end = childEndOf(status);
      if (end != ChildEnd::Input) kill(-child, SIGTERM);
      if (end == ChildEnd::Killed || end == ChildEnd::Failed) again = mayRunAgain(status, &deaths);
      continue;
    }
    // Nothing is due: only the source's notice or a stop wakes this.
    if (!source.pump(source.state, -1, stopSignalFd(), -1)) {
      report(source.lostLine);
      return 1;
    }
  }
  return 0;
}
