// The idle loop: the watching process draws nothing and sleeps in poll on
// the compositor's connection and the stop pipe alone; the saver runs in a
// child, so every output's processes and their close rules stay -s's own.
#include "platform/wayland/idle_saver.h"

#include "platform/posix/message_text.h"
#include "platform/posix/stop_signals.h"
#include "platform/wayland/idle_watch.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without a pidfd (before Linux 5.3), the child is looked at this often.
const int kChildLookMs = 250;

pid_t startSaver(IdleWatch* watch, const WaylandRequest& saver) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  renewStopSignalPipe();
  close(idleWatchFd(watch));  // the watch's connection is the parent's
  _exit(runWayland(saver));
}

// Waits for the saver to end, reading the watch's events meanwhile (so the
// compositor's buffer for it never fills); its exit status, or -1 when a
// stop came first (the saver is stopped then) or the connection went.
int waitForSaver(IdleWatch* watch, pid_t child, bool* connectionLost) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (pidfd >= 0) close(pidfd);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    if (stopRequested()) break;
    if (!pumpIdleWatch(watch, pidfd >= 0 ? -1 : kChildLookMs, stopSignalFd(), pidfd)) {
      *connectionLost = true;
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

int runWaylandIdle(int seconds, const WaylandRequest& saver) {
  IdleWatch watch;
  std::string why;
  if (!openIdleWatch(&watch, seconds, &why)) {
    report(why);
    return 1;
  }
  int status = 0;
  // The last idle notice a saver was run for: a saver that ended without
  // input (its output went) is not started again until the next notice.
  unsigned started = 0;
  while (!stopRequested()) {
    if (watch.idled != started && watch.idle) {
      started = watch.idled;
      pid_t child = startSaver(&watch, saver);
      if (child < 0) {
        report("--idle: could not start the saver: " + std::string(std::strerror(errno)));
        status = 1;
        break;
      }
      bool lost = false;
      int ended = waitForSaver(&watch, child, &lost);
      if (lost) {
        report("lost the connection to the Wayland compositor");
        status = 1;
        break;
      }
      if (ended > 0) {  // it said why
        status = ended;
        break;
      }
      continue;
    }
    // Nothing is due: only the compositor's notice or a stop wakes this.
    if (!pumpIdleWatch(&watch, -1, stopSignalFd(), -1)) {
      report("lost the connection to the Wayland compositor");
      status = 1;
      break;
    }
  }
  closeIdleWatch(&watch);
  return status;
}
