// The power supply as a pause source: UPower (on battery, the display
// device's state, charge and warning level) and the power profile
// (power-profiles-daemon under either of its names), read from the system
// bus (DBUS_SYSTEM_BUS_ADDRESS where set) and followed by their signals,
// never by polling. No bus, no UPower, no battery: as on mains, silently.
#pragma once

#include "platform/non_windows/frame_pace.h"
#include "platform/non_windows/pause_sources.h"
#include "platform/non_windows/power_rules.h"

struct sd_bus;

struct PowerSource {
  sd_bus* bus;  // null: no system bus, or it went
  bool wallpaper;
  BatteryPolicy policy;
  PowerState state;
  bool stale;  // a signal said something changed: read it all again
};

/// Connects and reads the state now; without a bus the source stays as on
/// mains and waits on nothing.
void startPowerSource(PowerSource* source, bool wallpaper, BatteryPolicy policy);
/// The source in the hosts' list, under kHiddenPower.
PauseSource powerPauseSource(PowerSource* source);
void endPowerSource(PowerSource* source);
