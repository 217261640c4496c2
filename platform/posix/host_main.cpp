// The `wisps` program on systems without Windows: the command line picks how
// the saver is hosted.
#include "platform/posix/command_line.h"
#include "platform/posix/desktop_host.h"
#include "platform/posix/headless_host.h"
#include "platform/posix/message_text.h"
#include "platform/posix/stop_signals.h"

#include <cstdio>
#include <string>

// What goes to stdout must get there: a full disk or a closed pipe is exit 2.
static int printed(int status) { return finishStandardOutput() ? status : 2; }

int main(int argc, char** argv) {
  // First of all, so that a stop in the first milliseconds is clean too.
  catchStopSignals();
  CommandLine command;
  std::string error;
  if (!parseCommandLine(argc, argv, &command, &error)) {
    report(error);
    return 2;
  }
  switch (command.kind) {
    case CommandKind::Help:
      std::printf("%s\nHeadless, rendering frames to PNG with no display:\n%s", commandUsage(),
                  headlessUsage());
      return printed(0);
    case CommandKind::Version:
      std::printf("wisps %s\n", WISPS_VERSION);
      return printed(0);
    case CommandKind::Configure:
      std::printf("Wisps has no settings to configure.\n");
      return printed(0);
    case CommandKind::Headless:
      return runHeadless(command.headless);
    case CommandKind::Desktop:
      return runDesktop(command);
  }
  return 2;
}
