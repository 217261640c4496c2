// readWallClock on Windows: the C runtime's time of day, seconds and
// milliseconds from one reading.
#include "platform/os.h"

#include <sys/timeb.h>

WallClockReading readWallClock() {
  __timeb64 now;
  _ftime64(&now);
  // The seconds are a 32-bit count.
  return WallClockReading{static_cast<uint32_t>(now.time), static_cast<uint32_t>(now.millitm)};
}
