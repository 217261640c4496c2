// The stop flag, set from the signal handlers, and the deadline after it.
#include "platform/posix/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <unistd.h>

static volatile sig_atomic_t stopSignal = 0;
static volatile sig_atomic_t deadlineStatus = -1;  // -1: no deadline

// Only async-signal-safe calls below: alarm and _exit.
static void endNow(int) { _exit(deadlineStatus); }

static void noteStopSignal(int number) {
  int saved = errno;
  if (stopSignal == 0 && deadlineStatus >= 0) alarm(1);
  stopSignal = number;
  errno = saved;
}

void catchStopSignals() {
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

bool stopRequested() { return stopSignal != 0; }

int stopSignalNumber() { return stopSignal; }
