// The real clock and GetCurrentProcessId, with the host's override.
#include "platform/os.h"
#include "platform/posix/host_clock.h"

#include <ctime>
#include <unistd.h>

static bool processIdOverridden = false;
static uint32_t processIdOverride = 0;

uint64_t realClockMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void setProcessIdOverride(uint32_t processId) {
  processIdOverridden = true;
  processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return processIdOverridden ? processIdOverride : static_cast<DWORD>(getpid());
}
