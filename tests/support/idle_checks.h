// What the desktops' --idle tests check the same way: a key that ends the
// saver the idle mode started (the watch itself stays), and a stop that
// ends the watch cleanly with nothing said.
#pragma once

#include <gtest/gtest.h>

#include "x_session.h"  // ChildProcess, childrenOf, eventually

#include <chrono>
#include <csignal>
#include <functional>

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

/// SIGTERM ends the watch: status 0, and not a line said.
inline void expectCleanStop(ChildProcess& idle, int timeoutMs) {
  idle.signal(SIGTERM);
  ASSERT_TRUE(idle.waitFor(timeoutMs)) << "wisps --idle did not end";
  EXPECT_EQ(idle.exitCode(), 0) << idle.errors();
  EXPECT_EQ(idle.errors(), "");
}
