// WISPS_TEST_KILL_AT_MOVE, read at the first step.
#include "platform/headless/kill_point.h"

#include <csignal>
#include <cstdlib>

void passKillPoint() {
  // One run per process: the count is the run's.
  static long left = [] {
    const char* named = std::getenv("WISPS_TEST_KILL_AT_MOVE");
    return named ? std::atol(named) : 0L;
  }();
  if (left > 0 && --left == 0) std::raise(SIGKILL);
}
