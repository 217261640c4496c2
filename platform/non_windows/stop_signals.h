// SIGTERM, SIGINT and SIGHUP end the saver cleanly, whatever it is doing:
// the handlers only note the signal, and every host polls for it. A host
// whose display can stall also gets a deadline: a stop not done within a
// second ends the process from the signal path.
#pragma once

/// Installs the handlers (without restart, so a wait is cut short) and
/// ignores SIGPIPE, so a closed output is an error that is reported.
void catchStopSignals();
/// From now on, a stop signal also starts a one-second alarm that ends the
/// process with `status` (_exit) if it is still there: an X server or
/// compositor that stopped answering cannot hold the saver.
void endWithinASecondOfAStop(int status);
/// A descriptor that becomes readable when a stop signal arrives, for a
/// wait with no time limit to include (a signal just before the wait would
/// not cut it short); -1 before catchStopSignals.
int stopSignalFd();
/// In a forked process: a pipe of its own, so a stop signal to one process
/// does not wake the others' waits for good.
void renewStopSignalPipe();
/// Whether a stop signal has arrived.
bool stopRequested();
/// The signal that asked to stop, or 0.
int stopSignalNumber();
