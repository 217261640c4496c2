// The power source over sd-bus: matches for the services' property changes
// and their owners coming and going; any of them marks the state stale, and
// the state is then read again whole (changes are rare, and a service that
// has just appeared has sent no change).
#include "platform/non_windows/power_source.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char kUPower[] = "org.freedesktop.UPower";
const char kUPowerPath[] = "/org/freedesktop/UPower";
const char kDevice[] = "org.freedesktop.UPower.Device";
const char kDisplayDevice[] = "/org/freedesktop/UPower/devices/DisplayDevice";
// The power profile's two names: the newer daemons' and the first one.
const char* const kProfiles[][2] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};
// A bus that takes longer than this to answer is given up on (as mains).
const uint64_t kCallTimeoutUs = 1000000;

const char* const kMatches[] = {
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/freedesktop/UPower'",
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/freedesktop/UPower/devices/DisplayDevice'",
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/freedesktop/UPower/PowerProfiles'",
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/net/hadess/PowerProfiles'",
    "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0namespace='org.freedesktop.UPower'",
    "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='net.hadess.PowerProfiles'",
};

int markStale(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<PowerSource*>(data)->stale = true;
  return 0;
}

void dropBus(PowerSource* source) {
  // The match slots are floating: they go with the bus.
  source->bus = sd_bus_flush_close_unref(source->bus);
  source->state = PowerState{};
}

// False when the bus did not answer in time or is gone: the caller gives
// up on it. A service that is not there is not a failure.
bool callFailed(int status) {
  return status == -ETIMEDOUT || status == -ECONNRESET || status == -ENOTCONN;
}

template <typename Value>
int readTrivial(sd_bus* bus, const char* service, const char* path, const char* interface,
                const char* name, char type, Value* value) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int status = sd_bus_get_property_trivial(bus, service, path, interface, name, &error, type, value);
  sd_bus_error_free(&error);
  return status;
}

// Reads everything again; false when the bus is to be given up.
bool readState(PowerSource* source) {
  sd_bus* bus = source->bus;
  PowerState state{};
  int onBattery = 0, present = 0;
  int status = readTrivial(bus, kUPower, kUPowerPath, kUPower, "OnBattery", 'b', &onBattery);
  if (callFailed(status)) return false;
  if (status >= 0) {
    state.onBattery = onBattery != 0;
    // A daemon without a display device leaves these as on mains.
    if (readTrivial(bus, kUPower, kDisplayDevice, kDevice, "IsPresent", 'b', &present) >= 0)
      state.batteryPresent = present != 0;
    readTrivial(bus, kUPower, kDisplayDevice, kDevice, "State", 'u', &state.deviceState);
    readTrivial(bus, kUPower, kDisplayDevice, kDevice, "Percentage", 'd', &state.percentage);
    readTrivial(bus, kUPower, kDisplayDevice, kDevice, "WarningLevel", 'u', &state.warningLevel);
  }
  for (const auto& profiles : kProfiles) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* profile = nullptr;
    status = sd_bus_get_property_string(bus, profiles[0], profiles[1], profiles[0],
                                        "ActiveProfile", &error, &profile);
    sd_bus_error_free(&error);
    if (callFailed(status)) return false;
    if (status < 0) continue;
    state.powerSaver = std::strcmp(profile, "power-saver") == 0;
    std::free(profile);
    break;
  }
  source->state = state;
  return true;
}

// Handles every message that has come, then reads the state again if a
// signal asked for it (the reading's own replies may queue more signals).
void takeMessages(PowerSource* source) {
  for (int rounds = 0; source->bus && rounds < 4; ++rounds) {
    int status;
    while ((status = sd_bus_process(source->bus, nullptr)) > 0) {
    }
    if (status < 0) {
      dropBus(source);
      return;
    }
    if (!source->stale) return;
    source->stale = false;
    if (!readState(source)) dropBus(source);
  }
}

int busFd(const void* data) {
  const PowerSource* source = static_cast<const PowerSource*>(data);
  return source->bus ? sd_bus_get_fd(source->bus) : -1;
}

PauseReport followPower(void* data) {
  PowerSource* source = static_cast<PowerSource*>(data);
  takeMessages(source);
  return powerRule(source->state, source->wallpaper, source->policy);
}

}  // namespace

void startPowerSource(PowerSource* source, bool wallpaper, BatteryPolicy policy) {
  *source = PowerSource{nullptr, wallpaper, policy, PowerState{}, false};
  if (sd_bus_open_system(&source->bus) < 0) {
    source->bus = nullptr;
    return;
  }
  sd_bus_set_method_call_timeout(source->bus, kCallTimeoutUs);
  for (const char* match : kMatches) {
    if (sd_bus_add_match(source->bus, nullptr, match, markStale, source) < 0) {
      dropBus(source);
      return;
    }
  }
  source->stale = true;
  takeMessages(source);
}

PauseSource powerPauseSource(PowerSource* source) {
  return PauseSource{source, busFd, followPower, kHiddenPower};
}

void endPowerSource(PowerSource* source) {
  if (source->bus) dropBus(source);
}
