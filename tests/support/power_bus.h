// A system bus of a test's own (a private dbus-daemon that clients reach
// through DBUS_SYSTEM_BUS_ADDRESS) with stand-ins for UPower and
// power-profiles-daemon from python3-dbusmock's templates, and gdbus to
// change what they say: mains, battery, the charge, the profile.
#pragma once

#include "x_session.h"  // ChildProcess

#include <string>

struct PowerBus {
  std::string dir;      // the bus's socket lives here
  std::string address;  // unix:path=...
  ChildProcess daemon, upower, profiles;

  PowerBus();
  ~PowerBus();
  PowerBus(const PowerBus&) = delete;
  PowerBus& operator=(const PowerBus&) = delete;
  bool running() const { return !address.empty(); }
  /// What a client needs to find this bus as its system bus.
  std::string environment() const { return "DBUS_SYSTEM_BUS_ADDRESS=" + address; }

  /// UPower's stand-in, with the template's parameters (JSON, such as
  /// {"OnBattery": true}); true once it owns its name.
  bool startUPower(const std::string& parameters = "{}");
  /// Ends it (its name goes from the bus); true once the name has gone.
  bool stopUPower();
  /// power-profiles-daemon's stand-in, in `profile`; true once it owns its name.
  bool startProfiles(const std::string& profile);

  /// A method call on this bus: "DESTINATION PATH INTERFACE.METHOD ARGS..."
  /// (ARGS as gdbus reads them, shell words); its status.
  int call(const std::string& arguments) const;
  bool setOnBattery(bool onBattery) const;
  /// The display device: present or not, its State, Percentage and WarningLevel.
  bool setDisplayDevice(bool present, unsigned state, double percentage, unsigned warning) const;
  bool setProfile(const std::string& profile) const;
  bool nameOwned(const std::string& name) const;
};
