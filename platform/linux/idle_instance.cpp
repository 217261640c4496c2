// holdIdleInstance: the bus name org.example.wisps.Idle.<display>, asked
// for without a queue, or an flock on XDG_RUNTIME_DIR/wisps-idle-<display>;
// the holder's process id comes from the bus, or from the lock file.
#include "platform/linux/idle_instance.h"

#include "platform/non_windows/child_processes.h"
#include "platform/non_windows/process_id.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The display watched, as a name's last part: WAYLAND_DISPLAY, else DISPLAY
// (each character that a bus name cannot hold becomes '_').
std::string displayPart() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string name = wayland && *wayland ? wayland : x11 ? x11 : "";
  std::string part = "_";
  for (char c : name) {
    bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    part += fits ? c : '_';
  }
  return part;
}

std::string heldLine(uint32_t pid) {
  std::string who = pid ? "process " + std::to_string(pid) : "another process";
  std::string name = pid ? processName(pid) : "";
  if (!name.empty()) who += " (" + name + ")";
  return "wisps --idle already runs in this session: " + who + " holds it";
}

uint32_t ownerPid(sd_bus* bus, const std::string& name) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  uint32_t pid = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", &error, &reply, "s", name.c_str()) >= 0)
    if (sd_bus_message_read(reply, "u", &pid) < 0) pid = 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return pid;
}

// True when the lock is this process's now, or there is no folder to hold
// one in; false with the line when another process holds it.
bool holdLock(std::string* line) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return true;
  std::string path = std::string(runtime) + "/wisps-idle-" + displayPart() + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // a folder not ours: there is nothing to share either
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {0};
    ssize_t got = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    *line = heldLine(got > 0 ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0);
    return false;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  // The id is for the line a second one says; the lock holds without it.
  if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) < 0) pid.clear();
  keepFromChildren(fd);  // held until this process ends
  return true;
}

}  // namespace

bool holdIdleInstance(sd_bus* bus, std::string* line) {
  if (!bus) return holdLock(line);
  std::string name = "org.example.wisps.Idle." + displayPart();
  int r = sd_bus_request_name(bus, name.c_str(), 0);
  if (r >= 0) return true;
  if (r == -EEXIST) {
    *line = heldLine(ownerPid(bus, name));
    return false;
  }
  return holdLock(line);  // a bus that refuses names: the lock instead
}
