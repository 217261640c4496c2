// The private system bus and its stand-ins: dbus-daemon with the session
// configuration (every call allowed) on a socket of the test's own, and
// dbusmock's templates on it.
#include "power_bus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

PowerBus::PowerBus() {
  char pattern[] = "/tmp/wisps-power-XXXXXX";
  if (!mkdtemp(pattern)) return;
  dir = pattern;
  std::string socket = dir + "/system_bus_socket";
  if (!daemon.start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=unix:path=" + socket},
                    {}))
    return;
  std::string candidate = "unix:path=" + socket;
  if (!eventually(5000, [&] {
        return std::system(("DBUS_SYSTEM_BUS_ADDRESS=" + candidate +
                            " busctl --system list >/dev/null 2>&1")
                               .c_str()) == 0;
      }))
    return;
  address = candidate;
}

PowerBus::~PowerBus() {
  for (ChildProcess* child : {&profiles, &upower, &daemon}) {
    if (child->pid <= 0 || child->exited()) continue;
    child->signal(SIGTERM);
    if (!child->waitFor(3000)) child->signal(SIGKILL);
    child->waitFor(3000);
  }
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

bool PowerBus::nameOwned(const std::string& name) const {
  return busctl("call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus "
                "GetNameOwner s " + name + " >/dev/null 2>&1") == 0;
}

bool PowerBus::startUPower(const std::string& parameters) {
  if (!upower.start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "upower",
                     "--parameters", parameters},
                    {environment()}))
    return false;
  return eventually(10000, [&] { return nameOwned("org.freedesktop.UPower"); });
}

bool PowerBus::stopUPower() {
  upower.signal(SIGTERM);
  upower.waitFor(5000);
  return eventually(5000, [&] { return !nameOwned("org.freedesktop.UPower"); });
}

bool PowerBus::startProfiles(const std::string& profile) {
  if (!profiles.start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                       "power_profiles_daemon"},
                      {environment()}))
    return false;
  return eventually(10000, [&] { return nameOwned("net.hadess.PowerProfiles"); }) &&
         setProfile(profile);
}

int PowerBus::busctl(const std::string& arguments) const {
  return std::system((environment() + " busctl --system " + arguments).c_str());
}

bool PowerBus::setOnBattery(bool onBattery) const {
  return busctl(std::string("set-property org.freedesktop.UPower /org/freedesktop/UPower "
                            "org.freedesktop.UPower OnBattery b ") +
                (onBattery ? "true" : "false")) == 0;
}

bool PowerBus::setDisplayDevice(bool present, unsigned state, double percentage,
                                unsigned warning) const {
  const std::string device = "set-property org.freedesktop.UPower "
                             "/org/freedesktop/UPower/devices/DisplayDevice "
                             "org.freedesktop.UPower.Device ";
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", percentage);
  return busctl(device + "IsPresent b " + (present ? "true" : "false")) == 0 &&
         busctl(device + "State u " + std::to_string(state)) == 0 &&
         busctl(device + "Percentage d " + number) == 0 &&
         busctl(device + "WarningLevel u " + std::to_string(warning)) == 0;
}

bool PowerBus::setProfile(const std::string& profile) const {
  return busctl("set-property net.hadess.PowerProfiles /net/hadess/PowerProfiles "
                "net.hadess.PowerProfiles ActiveProfile s " + profile) == 0;
}
