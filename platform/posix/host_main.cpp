// The `wisps` program on systems without Windows: the command line picks how
// the saver is hosted.
#include "platform/posix/command_line.h"
#include "platform/posix/desktop_host.h"
#include "platform/posix/headless_host.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  CommandLine command;
  std::string error;
  if (!parseCommandLine(argc, argv, &command, &error)) {
    std::fprintf(stderr, "wisps: %s\n", error.c_str());
    return 2;
  }
  switch (command.kind) {
    case CommandKind::Help:
      std::printf("%s\nHeadless, rendering frames to PNG with no display:\n%s", commandUsage(),
                  headlessUsage());
      return 0;
    case CommandKind::Version:
      std::printf("wisps %s\n", WISPS_VERSION);
      return 0;
    case CommandKind::Configure:
      std::printf("Wisps has no settings to configure.\n");
      return 0;
    case CommandKind::Headless:
      return runHeadless(command.headless);
    case CommandKind::Desktop:
      return runDesktop(command);
  }
  return 2;
}
