// mutter's org.gnome.Mutter.IdleMonitor over sd-bus as an idle source: an
// idle watch for SECONDS and, once it fires, a user-active watch (mutter
// ends those after one firing) for the input that follows. When idle fires,
// org.gnome.SessionManager is asked whether idle is inhibited; if it is, the
// saver waits for the inhibitor's removal or the next idle spell.
#include "platform/linux/gnome_idle.h"

#include "platform/non_windows/idle_loop.h"
#include "platform/non_windows/message_text.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <string>

namespace {

const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
const char* kSessionName = "org.gnome.SessionManager";
const char* kSessionPath = "/org/gnome/SessionManager";
// GsmInhibitorFlag: 8 is "idle" (the session is not to be marked idle).
const uint32_t kInhibitIdle = 8;
// A bus call that stalls holds the watch a second at most.
const uint64_t kCallTimeoutUs = 1000000;

struct GnomeIdle {
  sd_bus* bus = nullptr;  // the idle mode's, not this record's
  uint32_t idleWatch = 0;
  uint32_t activeWatch = 0;  // 0 when none is set
  bool idle = false;
  unsigned idled = 0;
  bool heldAwake = false;  // idle came while inhibited; input has not come since
  bool monitorGone = false;
};

// A call that never starts a service the bus could activate.
bool call(sd_bus* bus, const char* name, const char* path, const char* interface, const char* member,
          sd_bus_message** reply, const char* types = nullptr, uint64_t argument = 0) {
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(bus, &message, name, path, interface, member) < 0) return false;
  sd_bus_message_set_auto_start(message, 0);
  // "t" takes 64 bits, "u" 32.
  bool ok = !types || (types[0] == 't' ? sd_bus_message_append(message, types, argument)
                                       : sd_bus_message_append(message, types,
                                                               static_cast<uint32_t>(argument))) >= 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ok = ok && sd_bus_call(bus, message, kCallTimeoutUs, &error, reply) >= 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(message);
  return ok;
}

bool addWatch(GnomeIdle* watch, const char* member, const char* types, uint64_t ms, uint32_t* id) {
  sd_bus_message* reply = nullptr;
  bool ok = call(watch->bus, kMonitorName, kMonitorPath, kMonitorName, member, &reply, types, ms) &&
            sd_bus_message_read(reply, "u", id) >= 0;
  sd_bus_message_unref(reply);
  return ok;
}

// The session manager's answer; with no session manager, nothing inhibits.
bool idleInhibited(sd_bus* bus) {
  sd_bus_message* reply = nullptr;
  int inhibited = 0;
  if (call(bus, kSessionName, kSessionPath, kSessionName, "IsInhibited", &reply, "u", kInhibitIdle))
    if (sd_bus_message_read(reply, "b", &inhibited) < 0) inhibited = 0;
  sd_bus_message_unref(reply);
  return inhibited != 0;
}

void becomeIdle(GnomeIdle* watch) {
  watch->heldAwake = idleInhibited(watch->bus);
  if (watch->heldAwake) return;
  watch->idle = true;
  ++watch->idled;
}

int watchFired(sd_bus_message* message, void* data, sd_bus_error*) {
  GnomeIdle* watch = static_cast<GnomeIdle*>(data);
  uint32_t id = 0;
  if (sd_bus_message_read(message, "u", &id) < 0) return 0;
  if (id == watch->idleWatch) {
    // Before the check, so no input between the two goes unheard.
    if (!watch->activeWatch && !addWatch(watch, "AddUserActiveWatch", nullptr, 0, &watch->activeWatch))
      watch->monitorGone = true;
    becomeIdle(watch);
  } else if (id != 0 && id == watch->activeWatch) {
    watch->activeWatch = 0;
    watch->idle = false;
    watch->heldAwake = false;
  }
  return 0;
}

// An inhibitor let go while the session sits idle: the saver may come now.
int inhibitorRemoved(sd_bus_message*, void* data, sd_bus_error*) {
  GnomeIdle* watch = static_cast<GnomeIdle*>(data);
  if (watch->heldAwake) becomeIdle(watch);
  return 0;
}

int ownerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
  const char *name = nullptr, *before = nullptr, *after = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &before, &after) >= 0 && name &&
      std::string(name) == kMonitorName && after && !*after)
    static_cast<GnomeIdle*>(data)->monitorGone = true;
  return 0;
}

bool pump(void* state, int milliseconds, int wakeFd, int otherFd) {
  GnomeIdle* watch = static_cast<GnomeIdle*>(state);
  bool handled = false;
  for (;;) {
    int r = sd_bus_process(watch->bus, nullptr);
    if (r < 0) return false;
    if (r == 0) break;
    handled = true;
  }
  if (watch->monitorGone) return false;
  if (handled) return true;  // the loop looks at what changed first
  int events = sd_bus_get_events(watch->bus);
  if (events < 0) return false;
  pollfd ends[3] = {{sd_bus_get_fd(watch->bus), static_cast<short>(events), 0},
                    {wakeFd, POLLIN, 0},
                    {otherFd, POLLIN, 0}};
  if (poll(ends, 3, milliseconds) < 0 && errno != EINTR) return false;
  for (;;) {
    int r = sd_bus_process(watch->bus, nullptr);
    if (r < 0) return false;
    if (r == 0) break;
  }
  return !watch->monitorGone;
}

bool openWatch(GnomeIdle* watch, int seconds) {
  // The signals are matched before the watch exists, so none is missed.
  return sd_bus_match_signal(watch->bus, nullptr, kMonitorName, kMonitorPath, kMonitorName,
                             "WatchFired", watchFired, watch) >= 0 &&
         sd_bus_match_signal(watch->bus, nullptr, kSessionName, kSessionPath, kSessionName,
                             "InhibitorRemoved", inhibitorRemoved, watch) >= 0 &&
         sd_bus_add_match(watch->bus, nullptr,
                          "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                          "member='NameOwnerChanged',arg0='org.gnome.Mutter.IdleMonitor'",
                          ownerChanged, watch) >= 0 &&
         addWatch(watch, "AddIdleWatch", "t", static_cast<uint64_t>(seconds) * 1000u,
                  &watch->idleWatch);
}

}  // namespace

bool gnomeIdleMonitorOffered(sd_bus* bus) {
  if (!bus) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int owned = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error, &reply, "s", kMonitorName) >= 0)
    if (sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owned != 0;
}

int runGnomeIdle(sd_bus* bus, int seconds, int (*runSaver)(const void*), const void* request) {
  GnomeIdle watch;
  watch.bus = bus;
  int status = 1;
  if (!openWatch(&watch, seconds)) {
    report("mutter's idle monitor (org.gnome.Mutter.IdleMonitor) did not take an idle watch");
  } else {
    IdleSource source{&watch, &watch.idle, &watch.idled, sd_bus_get_fd(watch.bus), pump,
                      "lost mutter's idle monitor (org.gnome.Mutter.IdleMonitor)"};
    status = runIdleLoop(source, runSaver, request);
  }
  return status;
}
