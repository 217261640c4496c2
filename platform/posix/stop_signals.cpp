// The stop flag, set from the signal handlers.
#include "platform/posix/stop_signals.h"

#include <csignal>
#include <initializer_list>

static volatile sig_atomic_t stopSignal = 0;

static void noteStopSignal(int number) { stopSignal = number; }

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal cuts the wait for the next tick short
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return stopSignal != 0; }

int stopSignalNumber() { return stopSignal; }
