// The CPU time a process has used, all its threads together (utime + stime
// from /proc/PID/stat), and how often it woke, for the tests that measure
// what the saver costs.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

/// Seconds of CPU used by `pid` so far; -1 when it cannot be read.
inline double processCpuSeconds(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return -1;
  char line[1024] = {0};
  size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[got] = 0;
  // The command name may hold spaces and parentheses: fields follow the last ')'.
  const char* after = std::strrchr(line, ')');
  if (!after) return -1;
  unsigned long long utime = 0, stime = 0;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
  if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// How often `pid` has given up the processor of its own accord (a sleep
/// that ended, a poll that returned); -1 when it cannot be read.
inline long voluntarySwitches(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return -1;
  char line[256];
  long switches = -1;
  while (switches < 0 && std::fgets(line, sizeof line, file))
    std::sscanf(line, "voluntary_ctxt_switches: %ld", &switches);
  std::fclose(file);
  return switches;
}

/// What a process spent over `seconds` of waiting: CPU and wake-ups, each
/// -1 when it could not be read.
struct WaitCost {
  double cpuSeconds;
  long wakeUps;
};

inline WaitCost costOfWaiting(pid_t pid, int seconds) {
  double cpu = processCpuSeconds(pid);
  long switches = voluntarySwitches(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double cpuAfter = processCpuSeconds(pid);
  long switchesAfter = voluntarySwitches(pid);
  return WaitCost{cpu < 0 || cpuAfter < 0 ? -1 : cpuAfter - cpu,
                  switches < 0 || switchesAfter < 0 ? -1 : switchesAfter - switches};
}

/// A waiting saver sleeps in one poll: over ten seconds, no CPU time to
/// speak of and not one wake-up.
inline void expectWaitingCostsNothing(pid_t pid) {
  WaitCost cost = costOfWaiting(pid, 10);
  ASSERT_GE(cost.cpuSeconds, 0) << "cannot read the CPU time of " << pid;
  ASSERT_GE(cost.wakeUps, 0) << "cannot read the wake-ups of " << pid;
  std::printf("waiting 10 s: %.2f s of CPU, %ld wake-ups\n", cost.cpuSeconds, cost.wakeUps);
  EXPECT_LT(cost.cpuSeconds, 0.005);
  EXPECT_EQ(cost.wakeUps, 0);
}
