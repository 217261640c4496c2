// openSessionBus: sd-bus's own start, which only connects (the socket is
// non-blocking), then the authentication and the greeting driven here.
#include "platform/linux/session_bus.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/tick_schedule.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The address sd_bus_open_user would take: DBUS_SESSION_BUS_ADDRESS, else
// the bus in XDG_RUNTIME_DIR; "" with neither.
std::string sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  return "unix:path=" + std::string(runtime) + "/bus";
}

// Drives the bus until it is ready or the deadline passes; false then.
bool readyBy(sd_bus* bus, uint64_t deadlineMs, bool* late) {
  for (;;) {
    if (sd_bus_is_ready(bus) > 0) return true;
    int r = sd_bus_process(bus, nullptr);
    if (r < 0 || sd_bus_is_open(bus) <= 0) return false;
    if (r > 0) continue;
    uint64_t now = monotonicMs();
    if (now >= deadlineMs) {
      *late = true;
      return false;
    }
    if (sd_bus_wait(bus, (deadlineMs - now) * 1000) < 0) return false;
  }
}

}  // namespace

sd_bus* openSessionBus() {
  std::string address = sessionBusAddress();
  if (address.empty()) return nullptr;
  uint64_t deadlineMs = monotonicMs() + kBusDeadlineMs;
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  bool late = false;
  uint64_t callUs = static_cast<uint64_t>(kBusDeadlineMs) * 1000;
  bool ready = sd_bus_set_address(bus, address.c_str()) >= 0 &&
               sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_set_trusted(bus, 1) >= 0 &&
               sd_bus_set_method_call_timeout(bus, callUs) >= 0 && sd_bus_start(bus) >= 0 &&
               readyBy(bus, deadlineMs, &late);
  if (ready) return bus;
  if (late) report("the session bus did not answer within a second; going on without it");
  sd_bus_close_unref(bus);
  return nullptr;
}
