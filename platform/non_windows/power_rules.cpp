// The power rules table.
#include "platform/non_windows/power_rules.h"

bool chargeLow(const PowerState& state) {
  return state.warningLevel >= kLowWarningLevel ||
         (state.batteryPresent && state.percentage <= kLowChargePercent);
}

PauseReport powerRule(const PowerState& state, bool wallpaper, BatteryPolicy policy) {
  // Only OnBattery says the mains are out: a battery held at a charge limit
  // (State 5 or 6) with the mains in is on mains, however it reads.
  bool battery = state.onBattery && policy != BatteryPolicy::Run;
  PauseReport report{false, state.powerSaver};
  if (!battery) return report;
  if (wallpaper || policy == BatteryPolicy::Pause || chargeLow(state)) report.hidden = true;
  report.slowed = true;
  return report;
}
