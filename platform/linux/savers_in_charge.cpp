// saverInCharge: asks the session bus (sd-bus) who owns the names screen
// savers take, and names the owner with its own way of running Wisps.
#include "platform/linux/savers_in_charge.h"

#include "platform/non_windows/process_id.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct NamedSaver {
  const char* busName;
  const char* line;
};

// The savers that run hacks, each with its own name on the bus.
const NamedSaver kSavers[] = {
    {"org.mate.ScreenSaver",
     "MATE's screen saver (mate-screensaver) is in charge: pick Wisps in its preferences "
     "(mate-screensaver-preferences) instead of --idle"},
    {"org.xfce.ScreenSaver",
     "Xfce's screen saver (xfce4-screensaver) is in charge: pick Wisps in "
     "xfce4-screensaver-preferences instead of --idle"},
};

// Asks the bus itself `method` about `name`; its one-value reply, of sd-bus
// type `type` ("b" or "u"), goes into `value`. False when the call or the
// reading of it fails (a stalled bus times out).
bool askBus(sd_bus* bus, const char* method, const char* name, const char* type, void* value) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  bool answered = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, &error, &reply, "s", name) >= 0 &&
                  sd_bus_message_read(reply, type, value) >= 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return answered;
}

bool nameOwned(sd_bus* bus, const char* name) {
  int owned = 0;
  return askBus(bus, "NameHasOwner", name, "b", &owned) && owned != 0;
}

// The name of the process that owns `name` ("" when unknown).
std::string ownerProcess(sd_bus* bus, const char* name) {
  uint32_t pid = 0;
  if (!askBus(bus, "GetConnectionUnixProcessID", name, "u", &pid)) pid = 0;
  return pid ? processName(pid) : "";
}

std::string freedesktopOwnerLine(const std::string& owner) {
  if (owner.rfind("xscreensaver", 0) == 0)
    return "xscreensaver is in charge: pick Wisps in xscreensaver-settings instead of --idle";
  if (owner.rfind("mate-screensave", 0) == 0) return kSavers[0].line;
  if (owner.rfind("xfce4-screensav", 0) == 0) return kSavers[1].line;
  const char* const kRest =
      " owns org.freedesktop.ScreenSaver; have it run wisps (or its xscreensaver hack) "
      "instead of --idle";
  // NOTE: the unnamed owner's words in one long literal: GCC 14 writes a short
  // one ("another program") as immediates in the code, which lintian's
  // spelling check reads on with the next instruction's byte ("programM").
  if (owner.empty()) return std::string("another screen saver is in charge: another program") + kRest;
  return "another screen saver is in charge: '" + owner + "'" + kRest;
}

}  // namespace

bool desktopsOwnScreenSaverService(const std::string& processName) {
  // /proc's comm keeps 15 characters.
  static const char* const kOwn[] = {"ksmserver", "kscreenlocker_g", "gsd-screensaver", "gnome-shell",
                                     "plasmashell",  "kwin_wayland",    "kwin_x11"};
  for (const char* own : kOwn)
    if (processName == own) return true;
  return false;
}

std::string saverInCharge(sd_bus* bus) {
  if (!bus) return "";  // no session bus: nobody to ask
  std::string line;
  for (const NamedSaver& saver : kSavers)
    if (line.empty() && nameOwned(bus, saver.busName)) line = saver.line;
  if (line.empty() && nameOwned(bus, "org.freedesktop.ScreenSaver")) {
    std::string owner = ownerProcess(bus, "org.freedesktop.ScreenSaver");
    if (!desktopsOwnScreenSaverService(owner)) line = freedesktopOwnerLine(owner);
  }
  return line;
}
