// The browser's clocks, and in place of a process id a 32-bit value drawn
// from crypto.getRandomValues at load, so two tabs seed differently.
#include "platform/win32_names.h"
#include "platform/common/virtual_clock.h"
#include "platform/web/web_identity.h"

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

EM_JS(uint32_t, drawPageIdentity, (), {
  var value = new Uint32Array(1);
  var source = typeof crypto !== 'undefined' ? crypto : require('crypto').webcrypto;
  source.getRandomValues(value);
  return value[0];
});

static bool identityOverridden = false;
static uint32_t identity = 0;

void setPageIdentity(uint32_t value) {
  identityOverridden = true;
  identity = value;
}

DWORD GetCurrentProcessId(void) {
  static const uint32_t drawn = drawPageIdentity();
  return identityOverridden ? identity : drawn;
}
