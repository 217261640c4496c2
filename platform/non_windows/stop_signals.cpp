// The stop flag, set from the signal handlers, a pipe they write to, and
// the deadline after a stop.
#include "platform/non_windows/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

// A signal handler reaches nothing but globals, and signals are the process's.
static volatile sig_atomic_t stopSignal = 0;
static volatile sig_atomic_t deadlineStatus = -1;  // -1: no deadline
static int wakePipe[2] = {-1, -1};

// Only async-signal-safe calls below: alarm, write and _exit.
static void endNow(int) { _exit(deadlineStatus); }

static void noteStopSignal(int number) {
  int saved = errno;
  if (stopSignal == 0 && deadlineStatus >= 0) alarm(1);
  stopSignal = number;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t written = write(wakePipe[1], &byte, 1);  // a full pipe is readable already
    (void)written;
  }
  errno = saved;
}

static void openWakePipe() {
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe[0] = wakePipe[1] = -1;  // waits then keep their time limits
  }
}

void catchStopSignals() {
  if (wakePipe[0] < 0) openWakePipe();
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal cuts the wait for the next tick short
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void endWithinASecondOfAStop(int status) {
  struct sigaction action {};
  action.sa_handler = endNow;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);  // whatever the parent blocked
  deadlineStatus = status;
  if (stopSignal != 0) alarm(1);  // a stop that came before this
}

int stopSignalFd() { return wakePipe[0]; }

void renewStopSignalPipe() {
  int old[2] = {wakePipe[0], wakePipe[1]};
  openWakePipe();
  for (int fd : old)
    if (fd >= 0) close(fd);
}

bool stopRequested() { return stopSignal != 0; }

int stopSignalNumber() { return stopSignal; }
