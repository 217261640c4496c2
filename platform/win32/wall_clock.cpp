// The real clock on Windows: the C runtime's time of day, seconds and
// milliseconds from one reading.
#include "platform/virtual_clock.h"

#include <sys/timeb.h>

uint64_t realClockMilliseconds() {
  __timeb64 now;
  _ftime64(&now);
  return static_cast<uint64_t>(now.time) * 1000u + now.millitm;
}
