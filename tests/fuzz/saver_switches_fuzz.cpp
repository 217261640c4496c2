// The Windows switches, parsed by the same plain C++ as on Windows.
#include "fuzz_input.h"
#include "platform/win32/saver_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzzText(data, size);
  SaverCommand command = parseSaverSwitches(text.c_str());
  // Only the modes that take a window handle come with one.
  if (command.mode == SaverSwitch::FullScreen || command.mode == SaverSwitch::Invalid)
    fuzzCheck(!command.hasHandle);
  // The same text reads the same way again.
  SaverCommand again = parseSaverSwitches(text.c_str());
  fuzzCheck(again.mode == command.mode && again.hasHandle == command.hasHandle &&
            (!command.hasHandle || again.handle == command.handle));
  return 0;
}
