// The Windows screen saver command line, read the way Windows passes it:
// "/s", "/p 1234", "/c:1234", "/a 1234", or nothing. Plain C++, no Windows
// header, so both builds test it.
#pragma once

#include <cstdint>

enum class SaverSwitch { FullScreen, Preview, Configure, ChangePassword, Invalid };

struct SaverCommand {
  SaverSwitch mode;
  bool hasHandle;
  uint32_t handle;  // decimal in the command line
};

/// Reads the command line after the program name: any run of " ", "-" and
/// "/" is skipped, and the next character picks the mode in either case.
SaverCommand parseSaverSwitches(const char* arguments);
