// Window ids: a 32-bit id that is not 0, written back as it was read.
#include "fuzz_input.h"
#include "platform/linux/command_line.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzzText(data, size);
  unsigned long id = 0;
  if (!parseWindowId(text.c_str(), &id)) return 0;
  fuzzCheck(id != 0 && id <= 0xffffffffull);
  char decimal[16], hex[16];
  std::snprintf(decimal, sizeof decimal, "%lu", id);
  std::snprintf(hex, sizeof hex, "0x%lx", id);
  unsigned long again = 0;
  fuzzCheck(parseWindowId(decimal, &again) && again == id);
  fuzzCheck(parseWindowId(hex, &again) && again == id);
  return 0;
}
