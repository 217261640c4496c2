// The X server's own idle time (the SYNC extension's IDLETIME counter), and
// an alarm on it: the server tells us when input has been away long enough,
// or when it comes back, so nothing here runs on a timer.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

struct IdleAlarm {
  Display* display;
  int eventBase;
  XSyncCounter idleTime;
  XSyncAlarm alarm;
};

/// False when the server offers no IDLETIME counter.
bool openIdleAlarm(Display* display, IdleAlarm* out);
/// The next alarm comes once there has been no input for `milliseconds`.
void alarmWhenIdleFor(IdleAlarm* idle, unsigned milliseconds);
/// The next alarm comes at the next input (at once if there has been some
/// in the last `milliseconds`).
void alarmOnInputWithin(IdleAlarm* idle, unsigned milliseconds);
/// Whether an event is our alarm going off.
bool isIdleAlarm(const IdleAlarm& idle, const XEvent& event);
