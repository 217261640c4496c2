// The `wisps` program on systems without Windows: the command line picks how
// the saver is hosted.
#include "platform/linux/command_line.h"
#include "platform/linux/gnome_idle.h"
#include "platform/linux/savers_in_charge.h"
#include "platform/common/motion_choice.h"
#include "platform/headless/headless_host.h"
#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/wayland/idle_saver.h"
#include "platform/wayland/wayland_globals.h"
#include "platform/wayland/wayland_host.h"
#include "platform/x11/x11_host.h"
#include "platform/x11/idle_host.h"
#include "sim/puff_motion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Window and full screen go to a Wayland compositor when one answers at
// WAYLAND_DISPLAY; everything else, and every X window id, is X11's.
static bool usesWayland(const CommandLine& command) {
  if (command.server != DisplayServer::Any) return command.server == DisplayServer::Wayland;
  if (command.span) return false;  // one X window across the monitors
  if (command.mode != SaverMode::Window && command.mode != SaverMode::FullScreen) return false;
  const char* named = std::getenv("WAYLAND_DISPLAY");
  return named && *named && waylandAnswers();
}

static int runWaylandSaver(const void* request) {
  return runWayland(*static_cast<const WaylandRequest*>(request));
}

static int runX11Saver(const void* request) {
  return runX11Host(*static_cast<const X11Request*>(request));
}

// --idle: not beside another saver; mutter's idle monitor on GNOME (unless
// --x11 asks for the X server's), else the compositor's idle notice on
// Wayland, the X server's idle time on X11.
static int runIdleMode(const CommandLine& command) {
  std::string other = saverInCharge();
  if (!other.empty()) {
    report(other);
    return 1;
  }
  WaylandRequest saver{SaverMode::FullScreen, false, command.xdgFullScreen, command.wallpaperLayer,
                       command.pace};
  if (command.server != DisplayServer::X11 && gnomeIdleMonitorOffered()) {
    if (usesWayland(command)) return runGnomeIdle(command.idleSeconds, runWaylandSaver, &saver);
    X11Request x11Saver{SaverMode::FullScreen, 0, false, false, command.pace};
    return runGnomeIdle(command.idleSeconds, runX11Saver, &x11Saver);
  }
  if (usesWayland(command)) return runWaylandIdle(command.idleSeconds, saver);
  return runX11Idle(command.idleSeconds);
}

// What goes to stdout must get there: a full disk or a closed pipe is exit 2.
static int printed(int status) { return finishStandardOutput() ? status : 2; }

int main(int argc, char** argv) {
  // First of all, so that a stop in the first milliseconds is clean too.
  catchStopSignals();
  chooseMotionPath();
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
      // The motion path on a line of its own, for bug reports.
      std::printf("wisps %s\nmotion: %s\n", WISPS_VERSION, motionPathName(activeMotionPath()));
      return printed(0);
    case CommandKind::Configure:
      std::printf("Wisps has no settings to configure.\n");
      return printed(0);
    case CommandKind::Headless:
      return runHeadless(command.headless);
    case CommandKind::Idle:
      endWithinASecondOfAStop(0);
      return runIdleMode(command);
    case CommandKind::Desktop:
      // A stalled X server or compositor must not keep a stopped saver
      // alive: the documented status for a stop here is 0.
      endWithinASecondOfAStop(0);
      if (usesWayland(command))
        return runWayland(WaylandRequest{command.mode, command.wallpaper, command.xdgFullScreen,
                                          command.wallpaperLayer, command.pace});
      return runX11Host(X11Request{command.mode, command.windowId, command.xscreensaverWindow,
                                   command.span, command.pace});
  }
  return 2;
}
