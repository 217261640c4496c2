// The stop flag, set from the signal handlers, and a pipe they write to.
#include "platform/posix/stop_signals.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

static volatile sig_atomic_t stopSignal = 0;
static int wakePipe[2] = {-1, -1};

static void noteStopSignal(int number) {
  stopSignal = number;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t written = write(wakePipe[1], &byte, 1);  // a full pipe is readable already
    (void)written;
  }
}

void catchStopSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe[0] = wakePipe[1] = -1;  // waits then keep their time limits
  }
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal cuts the wait for the next tick short
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int stopSignalFd() { return wakePipe[0]; }

bool stopRequested() { return stopSignal != 0; }

int stopSignalNumber() { return stopSignal; }
