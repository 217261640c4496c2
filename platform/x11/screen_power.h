// Whether the monitors are powered off, asked of the X server's DPMS
// extension about once a second (one small round trip); a server without
// the extension, or with power saving disabled, counts as always on.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

struct ScreenPower {
  bool watched;        // the server can report its power level
  uint64_t nextAskMs;  // when to ask next, on the monotonic clock
};

ScreenPower watchScreenPower(Display* display);
/// How long until the next question is due, in milliseconds; -1 when none
/// ever is.
int msUntilPowerAsk(const ScreenPower& power, uint64_t nowMs);
/// Asks when due (or `now`) and says whether the monitors are off; false
/// when nothing was asked.
bool askScreenPower(ScreenPower* power, Display* display, uint64_t nowMs, bool now, bool* off);
