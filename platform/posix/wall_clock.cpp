// The real clocks and GetCurrentProcessId, with the host's override.
#include "platform/win32_names.h"
#include "platform/posix/host_clock.h"

#include <ctime>
#include <unistd.h>

static bool processIdOverridden = false;
static uint32_t processIdOverride = 0;

static uint64_t nanoseconds(clockid_t id) {
  timespec now;
  clock_gettime(id, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t realClockNanoseconds() { return nanoseconds(CLOCK_REALTIME); }

// CLOCK_MONOTONIC ignores changes of the wall clock and stops in suspend.
uint64_t monotonicClockNanoseconds() { return nanoseconds(CLOCK_MONOTONIC); }

void setProcessIdOverride(uint32_t processId) {
  processIdOverridden = true;
  processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return processIdOverridden ? processIdOverride : static_cast<DWORD>(getpid());
}
