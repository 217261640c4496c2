// The monitors' power level through libXext's DPMS calls.
#include "platform/x11/screen_power.h"

#include <X11/extensions/dpms.h>

static const uint64_t kPowerAskPeriodMs = 1000;

ScreenPower watchScreenPower(Display* display) {
  int eventBase = 0, errorBase = 0;
  bool watched = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
  return ScreenPower{watched, 0};
}

int msUntilPowerAsk(const ScreenPower& power, uint64_t nowMs) {
  if (!power.watched) return -1;
  return power.nextAskMs > nowMs ? static_cast<int>(power.nextAskMs - nowMs) : 0;
}

bool askScreenPower(ScreenPower* power, Display* display, uint64_t nowMs, bool now, bool* off) {
  if (!power->watched || (!now && nowMs < power->nextAskMs)) return false;
  power->nextAskMs = nowMs + kPowerAskPeriodMs;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  if (!DPMSInfo(display, &level, &enabled)) return false;
  // With power saving disabled the level says nothing of the monitors.
  *off = enabled && level != DPMSModeOn;
  return true;
}
