// A D-Bus session of a test's own (dbus-run-session) for a compositor and
// what it starts: a fresh folder with a HOME and a runtime folder, a clean
// environment, a process group that `timeout` leads, and its end reaped.
#pragma once

#include "x_session.h"  // ChildProcess

#include <string>
#include <vector>

struct BusSession {
  std::string dir;     // runtime/, home/ and the bus address file
  ChildProcess group;  // `timeout` leading the bus and what it starts

  BusSession() = default;
  BusSession(const BusSession&) = delete;
  BusSession& operator=(const BusSession&) = delete;
  /// Stops the group, reaps what is left of it and removes the folder.
  ~BusSession();

  /// Makes /tmp/PREFIX-XXXXXX with runtime/ and home/ in it, and takes
  /// this process as the reaper of what the session leaves behind.
  bool makeFolder(const char* prefix);
  std::string runtimeDir() const { return dir + "/runtime"; }
  /// Starts `command` (sh) on a bus of its own, for `lifetimeSeconds` at
  /// most even if the test is killed first (as by ctest's time-out), with
  /// only PATH, HOME, XDG_RUNTIME_DIR and `environment` set.
  bool start(const char* lifetimeSeconds, const std::vector<std::string>& environment,
             const std::string& command);
  /// The session's bus address, once it has written it; "" until then.
  std::string writtenAddress() const;
  /// Reaps what has ended of the group; whether nothing of it is left.
  bool reapedGroup() const;
};
