// GetCurrentProcessId, with the host's override.
#include "platform/non_windows/process_id.h"

#include "platform/common/shared_state.h"
#include "platform/win32_names.h"

#include <unistd.h>

void setProcessIdOverride(uint32_t processId) {
  sharedState.processIdOverridden = true;
  sharedState.processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return sharedState.processIdOverridden ? sharedState.processIdOverride : static_cast<DWORD>(getpid());
}
