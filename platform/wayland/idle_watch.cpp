// The idle notice's connection: binds the first seat and the notifier,
// then counts the compositor's idle and resumed events.
#include "platform/wayland/idle_watch.h"

#include "ext-idle-notify-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

// Called for each global the compositor announces, first during the opening roundtrip in
// openIdleWatch. Later seats are passed over, so the watch follows one seat only. Each interface
// is bound at version 1.
void addGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  IdleWatch* watch = static_cast<IdleWatch*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !watch->seat) {
    watch->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    watch->notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    watch->kdeIdle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}
// Does nothing, but libwayland calls through the listener table, so the entry must not be null.
void removeGlobal(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {addGlobal, removeGlobal};

// The count only goes up while the watch is open, so a notice still shows in it when a resume in
// the same dispatch has already cleared the flag.
void becameIdle(IdleWatch* watch) {
  watch->idle = true;
  ++watch->idled;
}

void extIdled(void* data, ext_idle_notification_v1*) { becameIdle(static_cast<IdleWatch*>(data)); }
void extResumed(void* data, ext_idle_notification_v1*) { static_cast<IdleWatch*>(data)->idle = false; }
const ext_idle_notification_v1_listener kExtListener = {extIdled, extResumed};

void kdeIdled(void* data, org_kde_kwin_idle_timeout*) { becameIdle(static_cast<IdleWatch*>(data)); }
void kdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleWatch*>(data)->idle = false; }
const org_kde_kwin_idle_timeout_listener kKdeListener = {kdeIdled, kdeResumed};

}  // namespace

// Overwrites the record without closing it, so it must not hold an open connection. The listeners
// keep the pointer, so the record has to stay at its address until closeIdleWatch.
bool openIdleWatch(IdleWatch* watch, int seconds, std::string* why) {
  *watch = IdleWatch{};
  watch->display = wl_display_connect(nullptr);
  if (!watch->display) {
    *why = "no Wayland compositor answers at WAYLAND_DISPLAY";
    return false;
  }
  watch->registry = wl_display_get_registry(watch->display);
  wl_registry_add_listener(watch->registry, &kRegistryListener, watch);
  // Globals arrive as events, so the seat and notifier tests below mean something only after this
  // roundtrip has run addGlobal.
  if (wl_display_roundtrip(watch->display) < 0) {
    *why = "lost the connection to the Wayland compositor";
    closeIdleWatch(watch);
    return false;
  }
  if (!watch->notifier && !watch->kdeIdle) {
    *why = "--idle: this Wayland compositor sends no idle notice (ext-idle-notify or KDE's "
           "idle); start wisps -s from its own idle settings instead";
    closeIdleWatch(watch);
    return false;
  }
  if (!watch->seat) {
    *why = "--idle: the Wayland compositor has no seat to watch for input";
    closeIdleWatch(watch);
    return false;
  }
  // Both protocols take milliseconds: 300 seconds becomes 300000.
  uint32_t ms = static_cast<uint32_t>(seconds) * 1000u;
  // With both protocols on offer only this one is asked, so one idle period is not counted twice.
  if (watch->notifier) {
    watch->notification = ext_idle_notifier_v1_get_idle_notification(watch->notifier, ms, watch->seat);
    ext_idle_notification_v1_add_listener(watch->notification, &kExtListener, watch);
  } else {
    watch->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(watch->kdeIdle, watch->seat, ms);
    org_kde_kwin_idle_timeout_add_listener(watch->kdeTimeout, &kKdeListener, watch);
  }
  // Sends the request and waits for the answer, so a refusal that breaks the connection fails here
  // and not in the first pump.
  if (wl_display_roundtrip(watch->display) < 0) {
    *why = "lost the connection to the Wayland compositor";
    closeIdleWatch(watch);
    return false;
  }
  return true;
}

int idleWatchFd(const IdleWatch* watch) { return wl_display_get_fd(watch->display); }

bool pumpIdleWatch(IdleWatch* watch, int milliseconds, int wakeFd, int otherFd) {
  wl_display* display = watch->display;
  // Preparing fails while events are still queued. They are dispatched first, or the poll could
  // sleep on events already read. Once it succeeds, every path must read or cancel.
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  // EAGAIN means the socket is full for now; the unsent requests stay buffered for a later flush.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  // The other two descriptors only end the wait; nothing is read from them here.
  pollfd ends[3] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0},
                    {otherFd, POLLIN, 0}};  // a negative fd is skipped
  int ready = poll(ends, 3, milliseconds);
  // A hangup or error also goes to the read, which then reports the lost connection. A timeout or
  // an interrupted poll cancels the read and still counts as success.
  if (ready > 0 && (ends[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

// Also cleans up after a half-finished open, hence the null tests. Proxies go before the
// connection they belong to, and the final reset makes a second call harmless.
void closeIdleWatch(IdleWatch* watch) {
  if (!watch->display) return;
  if (watch->notification) ext_idle_notification_v1_destroy(watch->notification);
  if (watch->kdeTimeout) org_kde_kwin_idle_timeout_release(watch->kdeTimeout);
  if (watch->notifier) ext_idle_notifier_v1_destroy(watch->notifier);
  if (watch->kdeIdle) org_kde_kwin_idle_destroy(watch->kdeIdle);
  if (watch->seat) wl_seat_destroy(watch->seat);
  if (watch->registry) wl_registry_destroy(watch->registry);
  // The destroy requests are only buffered until this flush, and disconnecting does not send them.
  wl_display_flush(watch->display);
  wl_display_disconnect(watch->display);
  *watch = IdleWatch{};
}
