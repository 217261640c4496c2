// Plasma's desktop shell on a KWin session, as the wallpaper's tests use
// it: the built wallpaper package in the session's HOME and the shell
// started on it, its wallpaper switched as Plasma's settings switch it,
// KWin scripts on the plain windows, and what the shell costs.
#pragma once

#include "kwin_session.h"

#include <string>
#include <sys/types.h>
#include <vector>

inline const char* const kWispsWallpaper = "org.example.wisps.wallpaper";
inline const char* const kColourWallpaper = "org.kde.color";

/// Puts the built wallpaper package in the session's HOME and starts
/// plasmashell with the build's QML module on its import paths, and
/// `environment`; the shell's own process (the session starts it under
/// timeout(1)), or -1 when it did not come up.
pid_t startPlasmaWithWisps(KWinSession* session, std::vector<std::string> environment = {});
/// Every desktop's wallpaper set to `id`; whether the shell took the script.
bool useWallpaper(const KWinSession& session, const std::string& id);
/// A KWin script that makes `change` on every normal window (`window`).
bool onNormalWindows(const KWinSession& session, const std::string& change);
/// A figure of /proc/PID/FILE ("VmRSS:" of status, "Pss:" of smaps_rollup),
/// in MiB; -1 when it cannot be read.
double memoryMiB(pid_t pid, const char* file, const std::string& field);
inline double residentMiB(pid_t pid) { return memoryMiB(pid, "status", "VmRSS:"); }
/// The process's CPU over five seconds, after a second to settle.
double cpuOverFiveSeconds(pid_t pid);
