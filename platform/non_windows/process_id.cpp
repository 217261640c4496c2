// GetCurrentProcessId, with the host's override.
#include "platform/non_windows/process_id.h"

#include "platform/common/shared_state.h"
#include "platform/win32_names.h"

#include <cstdio>
#include <unistd.h>

void setProcessIdOverride(uint32_t processId) {
  // The flag is kept apart from the value, so 0 can be an override too.
  sharedState.processIdOverridden = true;
  sharedState.processIdOverride = processId;
}

DWORD GetCurrentProcessId(void) {
  return sharedState.processIdOverridden ? sharedState.processIdOverride : static_cast<DWORD>(getpid());
}

std::string processName(uint32_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/comm";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return "";
  char text[64] = {0};
  // At end of file or on a read error the name becomes empty, the same answer as for a process
  // that is gone.
  if (!std::fgets(text, sizeof text, file)) text[0] = 0;
  std::fclose(file);
  // The kernel ends the name with a newline, so "wisps\n" is cut to "wisps"; spaces at the end go
  // too.
  std::string name = text;
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name;
}
