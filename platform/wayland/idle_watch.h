// The compositor's idle notice: a connection of its own that hears when
// the seat has had no input for a while (ext-idle-notify, else KDE's idle)
// and when input comes back. It draws nothing and keeps no timer.
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

struct IdleWatch {
  wl_display* display;
  wl_registry* registry;
  wl_seat* seat;
  ext_idle_notifier_v1* notifier;  // used where offered
  org_kde_kwin_idle* kdeIdle;      // else this
  ext_idle_notification_v1* notification;
  org_kde_kwin_idle_timeout* kdeTimeout;
  bool idle;       // the seat has been idle since the last notice
  unsigned idled;  // how many idle notices have come
};

/// Connects to the compositor that WAYLAND_DISPLAY names and asks to hear
/// when the seat has been idle for `seconds`; false with one line of reason
/// when there is no compositor, no seat or no idle notice.
bool openIdleWatch(IdleWatch* watch, int seconds, std::string* why);
/// The connection's descriptor, to wait on.
int idleWatchFd(const IdleWatch* watch);
/// Reads and handles what has come, waiting up to `milliseconds` (-1: no
/// limit) or until `wakeFd` or `otherFd` (each if not negative) is
/// readable; false when the connection is gone.
bool pumpIdleWatch(IdleWatch* watch, int milliseconds, int wakeFd, int otherFd);
void closeIdleWatch(IdleWatch* watch);
