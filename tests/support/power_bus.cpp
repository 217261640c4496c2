// The private system bus and its stand-ins: dbus-daemon with the session
// configuration (every call allowed) on a socket of the test's own, and
// dbusmock's templates on it.
#include "power_bus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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
  address = candidate;
  if (!eventually(5000, [&] {
        return call("org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames") == 0;
      }))
    address.clear();
}

PowerBus::~PowerBus() {
  for (ChildProcess* child : {&profiles, &upower, &daemon}) {
    if (child->pid <= 0 || child->exited()) continue;
    child->signal(SIGTERM);
    if (!child->waitFor(3000)) child->signal(SIGKILL);
    // This second wait matters after SIGKILL: the child gets time to go before its folder is
    // removed.
    child->waitFor(3000);
  }
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

bool PowerBus::nameOwned(const std::string& name) const {
  // GetNameOwner answers with an error when nobody holds the name, so the status alone tells. Any
  // other failure of the call also reads as not owned.
  return call("org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner " +
              name) == 0;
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

int PowerBus::call(const std::string& arguments) const {
  // The first three words are cut at white space. The rest of the line keeps its leading space, so
  // it can be joined straight onto the method, and is empty for a call without arguments.
  std::istringstream words(arguments);
  std::string destination, path, method, rest;
  words >> destination >> path >> method;
  std::getline(words, rest);
  // The address stands before the command as a shell assignment, so it holds for this gdbus only.
  // The result is the raw status of std::system: compare it with zero, as an exit code of 1
  // arrives as 256 on Linux.
  return std::system((environment() + " gdbus call --system --dest " + destination +
                      " --object-path " + path + " --method " + method + rest + " >/dev/null 2>&1")
                         .c_str());
}

namespace {

// A property set through the standard interface: the stand-ins signal
// PropertiesChanged, as the real services do.
std::string setter(const char* service, const char* path, const char* interface,
                   const std::string& name, const std::string& value) {
  // The double quotes keep a value such as <uint32 2> one shell word; bare, its angle brackets
  // would be redirections.
  return std::string(service) + " " + path + " org.freedesktop.DBus.Properties.Set " + interface +
         " " + name + " \"" + value + "\"";
}

const char kDevicePath[] = "/org/freedesktop/UPower/devices/DisplayDevice";

}  // namespace

bool PowerBus::setOnBattery(bool onBattery) const {
  return call(setter("org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
                     "OnBattery", onBattery ? "<true>" : "<false>")) == 0;
}

bool PowerBus::setDisplayDevice(bool present, unsigned state, double percentage,
                                unsigned warning) const {
  auto set = [&](const char* name, const std::string& value) {
    return call(setter("org.freedesktop.UPower", kDevicePath, "org.freedesktop.UPower.Device", name,
                       value)) == 0;
  };
  char number[32];
  // The decimal makes gdbus read a double: 55 becomes <55.0>, where <55> would be an integer.
  std::snprintf(number, sizeof number, "<%.1f>", percentage);
  // The first failure ends the chain, and the properties set before it keep their new values.
  return set("IsPresent", present ? "<true>" : "<false>") &&
         set("State", "<uint32 " + std::to_string(state) + ">") && set("Percentage", number) &&
         set("WarningLevel", "<uint32 " + std::to_string(warning) + ">");
}

bool PowerBus::setProfile(const std::string& profile) const {
  return call(setter("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                     "net.hadess.PowerProfiles", "ActiveProfile", "<'" + profile + "'>")) == 0;
}
