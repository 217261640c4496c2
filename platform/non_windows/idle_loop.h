// The --idle loop every idle source shares: the watching process sleeps in
// its source's wait and the stop pipe alone; each idle notice runs the saver
// in a child, and when input ends that, the watch goes on.
#pragma once

/// An idle source: the compositor's notice, mutter's idle monitor. It keeps
/// the two counts below current as its pump handles what has come.
struct IdleSource {
  void* state;
  const bool* idle;       // idle since the last notice, and not held awake
  const unsigned* idled;  // how many idle notices have come
  int fd;                 // its connection: the saver's process closes it
  /// Handles what has come, waiting up to `milliseconds` (-1: no limit) or
  /// until `wakeFd` or `otherFd` (each if not negative) is readable; false
  /// when the source is gone.
  bool (*pump)(void* state, int milliseconds, int wakeFd, int otherFd);
  const char* lostLine;  // said when the pump fails
};

/// Runs `runSaver(request)` in a child for each idle notice, until a stop
/// signal (0). A saver killed or failed is started again while idleness
/// lasts, unless that keeps happening (then at the next notice). 1 with the
/// source's line when it goes.
int runIdleLoop(const IdleSource& source, int (*runSaver)(const void* request), const void* request);
