// What the power supply does to a live saver: the rules table, over the
// state as UPower and the power profile daemon tell it.
#pragma once

#include "platform/non_windows/frame_pace.h"
#include "platform/non_windows/pause_sources.h"

#include <cstdint>

/// UPower's display device states where a battery is held at a charge
/// limit: neither charging nor draining while the mains are in.
const uint32_t kPendingChargeState = 5;
const uint32_t kPendingDischargeState = 6;
/// UPower's warning level "low"; "critical" and "action" are above it.
const uint32_t kLowWarningLevel = 3;
/// A charge at or below this is low, as UPower's own default.
const double kLowChargePercent = 10.0;

/// As last read; every field as on mains until something says otherwise.
struct PowerState {
  bool onBattery;         // UPower's OnBattery
  bool batteryPresent;    // the display device's IsPresent
  uint32_t deviceState;   // the display device's State
  double percentage;      // its Percentage
  uint32_t warningLevel;  // its WarningLevel
  bool powerSaver;        // the power profile is "power-saver"
};

/// Whether the charge is low: the warning level low or above, or a present
/// battery at 10 % or less.
bool chargeLow(const PowerState& state);
/// The table: the wallpaper pauses on battery; the saver (-s, the window,
/// --idle's) halves its rate on battery and pauses when the charge is also
/// low; the power-saver profile halves every rate. --on-battery run treats
/// the battery as mains, pause pauses every mode on it.
PauseReport powerRule(const PowerState& state, bool wallpaper, BatteryPolicy policy);
