// XSCREENSAVER_WINDOW as the environment hands it over.
#include "fuzz_input.h"
#include "platform/linux/command_line.h"

// Cuts the input at its first NUL and requires either a nonzero id with no message, or a one-line
// reason starting with the variable's name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzzText(data, size);
  unsigned long id = 0;
  std::string why;
  if (parseXscreensaverWindow(text.c_str(), &id, &why))
    fuzzCheck(id != 0 && why.empty());
  else
    fuzzCheck(why.rfind("XSCREENSAVER_WINDOW", 0) == 0 && why.find('\n') == std::string::npos);
  return 0;
}
