// The Linux command line, every mode and the headless options: either a
// command within its limits, or one line of reason.
#include "fuzz_input.h"
#include "platform/linux/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArguments arguments(data, size);
  CommandLine command;
  std::string error;
  if (!parseCommandLine(arguments.argc(), arguments.argv.data(), &command, &error)) {
    fuzzCheck(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  if (command.kind == CommandKind::Headless) {
    const HeadlessOptions& h = command.headless;
    fuzzCheck(h.width >= 1 && h.width <= 8192 && h.height >= 1 && h.height <= 8192);
    fuzzCheck(h.frames >= 1 && h.frames <= 1000000 && h.tickMs >= 1 && h.tickMs <= 60000);
    fuzzCheck(!h.png.empty());
  }
  if (command.kind == CommandKind::Desktop && command.mode == SaverMode::Preview)
    fuzzCheck(command.windowId != 0);
  fuzzCheck(command.idleSeconds >= 0 && command.idleSeconds <= kMaxIdleSeconds);
  if (command.idleSeconds > 0)
    fuzzCheck(command.kind == CommandKind::Idle && command.mode == SaverMode::FullScreen);
  return 0;
}
