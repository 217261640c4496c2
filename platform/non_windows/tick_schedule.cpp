// The hosts' timer schedule over the platform's monotonic clock, and the
// wait for a window's new size to hold.
#include "platform/non_windows/tick_schedule.h"

#include "platform/common/real_clocks.h"

static const uint64_t kResizeSettleMs = 250;

uint64_t monotonicMs() { return monotonicClockNanoseconds() / 1000000u; }

uint64_t nextTickAfter(uint64_t due, uint64_t now, uint64_t period) {
  if (period == 0) period = 1;
  return now < due ? due : due + ((now - due) / period + 1) * period;
}

void noteWantedSize(SettlingSize* size, int width, int height) {
  if (width == size->width && height == size->height) return;
  size->width = width;
  size->height = height;
  size->dueMs = monotonicMs() + kResizeSettleMs;
}

bool sizeSettled(SettlingSize* size) {
  if (!size->dueMs || monotonicMs() < size->dueMs) return false;
  size->dueMs = 0;
  return true;
}
