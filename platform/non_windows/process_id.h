// The process id the seed takes, and the override that makes headless runs
// reproducible; the name /proc gives another process.
#pragma once

#include <cstdint>
#include <string>

/// GetCurrentProcessId returns this instead of the real id.
void setProcessIdOverride(uint32_t processId);

/// The name of process `pid` as /proc gives it ("wisps"), or "" when it is gone.
std::string processName(uint32_t pid);
