// The idle loop: nothing is drawn here and no timer is set; the saver runs
// in a child, so every output's or monitor's processes and their close
// rules stay -s's own.
#include "platform/non_windows/idle_loop.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without a pidfd (before Linux 5.3), the child is looked at this often.
const int kChildLookMs = 250;

pid_t startSaver(const IdleSource& source, int (*runSaver)(const void*), const void* request) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  renewStopSignalPipe();
  close(source.fd);  // the source's connection is the parent's
  _exit(runSaver(request));
}

// Waits for the saver to end, handling the source's messages meanwhile (so
// its buffer never fills); its exit status, or -1 when a stop came first
// (the saver is stopped then) or the source went.
int waitForSaver(const IdleSource& source, pid_t child, bool* sourceLost) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (pidfd >= 0) close(pidfd);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    if (stopRequested()) break;
    if (!source.pump(source.state, pidfd >= 0 ? -1 : kChildLookMs, stopSignalFd(), pidfd)) {
      *sourceLost = true;
      break;
    }
  }
  if (pidfd >= 0) close(pidfd);
  kill(child, SIGTERM);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

}  // namespace

int runIdleLoop(const IdleSource& source, int (*runSaver)(const void*), const void* request) {
  // The last idle notice a saver was run for: a saver that ended without
  // input (its output went) is not started again until the next notice.
  unsigned started = 0;
  while (!stopRequested()) {
    if (*source.idled != started && *source.idle) {
      started = *source.idled;
      pid_t child = startSaver(source, runSaver, request);
      if (child < 0) {
        report("--idle: could not start the saver: " + std::string(std::strerror(errno)));
        return 1;
      }
      bool lost = false;
      int ended = waitForSaver(source, child, &lost);
      if (lost) {
        report(source.lostLine);
        return 1;
      }
      if (ended > 0) return ended;  // it said why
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
