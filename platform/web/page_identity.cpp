// In place of a process id, a 32-bit value drawn from crypto.getRandomValues
// at load, so two tabs seed differently.
#include "platform/web/page_identity.h"

#include "platform/win32_names.h"

#include <emscripten.h>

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
