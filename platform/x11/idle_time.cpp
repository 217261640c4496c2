// The IDLETIME alarm. It is made with no delta, so after going off it
// rests until it is set again.
#include "platform/x11/idle_time.h"

#include <cstring>

namespace {

// Keeps one server alarm on the idle counter and re-arms it in either direction. openIdleAlarm
// must succeed first, because it finds the counter and the event base that the other functions
// use. The first arming creates the alarm and later ones change it in place, so its id stays the
// same and isIdleAlarm can match events against it.
void setAlarm(IdleAlarm* idle, XSyncTestType test, unsigned milliseconds) {
  XSyncAlarmAttributes attributes{};
  attributes.trigger.counter = idle->idleTime;
  attributes.trigger.value_type = XSyncAbsolute;
  attributes.trigger.test_type = test;
  XSyncIntToValue(&attributes.trigger.wait_value, static_cast<int>(milliseconds));
  XSyncIntToValue(&attributes.delta, 0);
  attributes.events = True;
  unsigned long mask =
      XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue | XSyncCADelta |
      XSyncCAEvents;
  if (idle->alarm)
    XSyncChangeAlarm(idle->display, idle->alarm, mask, &attributes);
  else
    idle->alarm = XSyncCreateAlarm(idle->display, mask, &attributes);
  // Neither request waits for a reply, so without the flush it could sit in Xlib's buffer while
  // the caller sleeps.
  XFlush(idle->display);
}

}  // namespace

bool openIdleAlarm(Display* display, IdleAlarm* out) {
  *out = IdleAlarm{display, 0, 0, 0};
  int errorBase = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display, &out->eventBase, &errorBase) ||
      !XSyncInitialize(display, &major, &minor))
    return false;
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  for (int i = 0; counters && i < count; ++i)
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) out->idleTime = counters[i].counter;
  if (counters) XSyncFreeSystemCounterList(counters);
  // Zero means that no counter matched the name.
  return out->idleTime != 0;
}

void alarmWhenIdleFor(IdleAlarm* idle, unsigned milliseconds) {
  setAlarm(idle, XSyncPositiveComparison, milliseconds);
}

// Subtracting one keeps the two tests apart: for 60000 this fires at 59999 or less, while
// alarmWhenIdleFor fires at 60000 or more. Zero stays zero, since the unsigned subtraction would
// wrap.
void alarmOnInputWithin(IdleAlarm* idle, unsigned milliseconds) {
  // Idle time at or below the mark again means input came.
  setAlarm(idle, XSyncNegativeComparison, milliseconds > 0 ? milliseconds - 1 : 0);
}

bool isIdleAlarm(const IdleAlarm& idle, const XEvent& event) {
  // The type is checked first because the cast below is meaningful only for an alarm event.
  if (event.type != idle.eventBase + XSyncAlarmNotify) return false;
  return reinterpret_cast<const XSyncAlarmNotifyEvent&>(event).alarm == idle.alarm;
}
