// The browser's clocks.
#include "platform/common/real_clocks.h"

#include <emscripten.h>

#include <cmath>

EM_JS(double, dateNow, (), { return Date.now(); });

// Date.now() has whole milliseconds; the saver reads no finer.
uint64_t realClockNanoseconds() {
  return static_cast<uint64_t>(std::floor(dateNow())) * 1000000u;
}

// performance.now() ignores changes of the wall clock.
uint64_t monotonicClockNanoseconds() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000000.0);
}
