// What the desktops' --idle tests check the same way: a key that ends the
// saver the idle mode started (the watch itself stays), a saver killed as
// the OOM killer would, and a stop that ends the watch cleanly with nothing
// said.
#pragma once

#include <gtest/gtest.h>

#include "x_session.h"  // ChildProcess, childrenOf, eventually

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

/// Types a key with `type` (false: it could not be typed), again while the
/// saver stays: on a loaded machine the saver may take the keyboard only
/// after the first. `typed` is when the key that ended it was typed.
inline bool keyEndsTheSaver(const ChildProcess& idle, const std::function<bool()>& type,
                            std::chrono::steady_clock::time_point* typed) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!type()) return false;
    *typed = std::chrono::steady_clock::now();
    if (eventually(1500, [&] { return childrenOf(idle.pid).empty(); })) return true;
  }
  return false;
}

/// `victim`, the saver or one of its processes, killed with SIGKILL: the
/// watch stays, says one line naming the signal, and since the desktop is
/// still idle a new saver comes at once and `covered` holds again.
inline void expectKilledSaverReplaced(ChildProcess& idle, pid_t victim,
                                      const std::function<bool()>& covered, int timeoutMs) {
  std::vector<pid_t> before = childrenOf(idle.pid);
  std::string earlier = idle.errors();
  ASSERT_EQ(::kill(victim, SIGKILL), 0);
  EXPECT_TRUE(eventually(timeoutMs, [&] {
    std::vector<pid_t> now = childrenOf(idle.pid);
    return (!now.empty() && now != before) || idle.waitFor(0);
  })) << "no saver came again: "
      << idle.errors();
  ASSERT_FALSE(idle.waitFor(0)) << "--idle ended with its saver: " << idle.errors();
  std::string said = idle.errors().substr(earlier.size());
  EXPECT_NE(said.find("signal 9"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(covered()) << "the desktop is not covered again: " << idle.errors();
}

/// SIGTERM ends the watch: status 0, and not a line said.
inline void expectCleanStop(ChildProcess& idle, int timeoutMs) {
  idle.signal(SIGTERM);
  ASSERT_TRUE(idle.waitFor(timeoutMs)) << "wisps --idle did not end";
  EXPECT_EQ(idle.exitCode(), 0) << idle.errors();
  EXPECT_EQ(idle.errors(), "");
}
