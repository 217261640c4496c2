// GetCurrentProcessId, with the host's override.
#include "platform/non_windows/process_id.h"

#include "platform/win32_names.h"

#include <unistd.h>

// Chooses between the real process id and a set one; a separate flag marks the override, so that 0
// can be set too.
static bool processIdOverridden = false;
static uint32_t processIdOverride = 0;

void setProcessIdOverride(uint32_t processId) {
  processIdOverridden = true;
  processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return processIdOverridden ? processIdOverride : static_cast<DWORD>(getpid());
}
