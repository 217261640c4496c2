// readWallClock and GetCurrentProcessId, with the host's overrides.
#include "platform/os.h"
#include "platform/posix/host_clock.h"

#include <ctime>
#include <unistd.h>

static bool clockIsVirtual = false;
static uint64_t virtualMilliseconds = 0;
static bool processIdOverridden = false;
static uint32_t processIdOverride = 0;

void setVirtualClock(uint64_t millisecondsSince1970) {
  clockIsVirtual = true;
  virtualMilliseconds = millisecondsSince1970;
}

void useRealClock() { clockIsVirtual = false; }

uint64_t realClockMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

WallClockReading readWallClock() {
  uint64_t ms = clockIsVirtual ? virtualMilliseconds : realClockMilliseconds();
  // The seconds are a 32-bit count, as the C runtime's clock gives them.
  return WallClockReading{static_cast<uint32_t>(ms / 1000u), static_cast<uint32_t>(ms % 1000u)};
}

void setProcessIdOverride(uint32_t processId) {
  processIdOverridden = true;
  processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return processIdOverridden ? processIdOverride : static_cast<DWORD>(getpid());
}
