// The `wisps` program on systems without Windows: the command line picks how
// the saver is hosted.
#include "platform/linux/command_line.h"
#include "platform/linux/gnome_idle.h"
#include "platform/linux/idle_instance.h"
#include "platform/linux/savers_in_charge.h"
#include "platform/linux/session_bus.h"
#include "platform/common/motion_choice.h"
#include "platform/headless/headless_host.h"
#include "platform/non_windows/child_processes.h"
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

// What the X11 host runs for a desktop mode or --idle's saver: every
// option of the command line, also for the other monitors' processes.
static X11Request x11Request(const CommandLine& command) {
  std::vector<std::string> others;
  if (command.mode == SaverMode::FullScreen) others = fullScreenArguments(command, DisplayServer::X11);
  return X11Request{command.mode, command.windowId, command.xscreensaverWindow, command.span, others,
                    command.pace};
}

static WaylandRequest waylandRequest(const CommandLine& command) {
  return WaylandRequest{command.mode,           command.wallpaper,       command.xdgFullScreen,
                        command.wallpaperLayer, command.backgroundWidth, command.backgroundHeight,
                        command.pace};
}

// --idle with the session bus, if one answers in time: not beside another
// saver nor a second --idle; mutter's idle monitor on GNOME (unless --x11
// asks for the X server's), else the compositor's idle notice on Wayland,
// the X server's idle time on X11.
static int runIdleWith(sd_bus* bus, const CommandLine& command) {
  std::string line = saverInCharge(bus);
  if (!line.empty() || !holdIdleInstance(bus, &line)) {
    report(line);
    return 1;
  }
  WaylandRequest saver = waylandRequest(command);
  X11Request x11Saver = x11Request(command);
  bool wayland = usesWayland(command);
  if (command.server != DisplayServer::X11 && gnomeIdleMonitorOffered(bus))
    return wayland ? runGnomeIdle(bus, command.idleSeconds, runWaylandSaver, &saver)
                   : runGnomeIdle(bus, command.idleSeconds, runX11Saver, &x11Saver);
  if (wayland) return runWaylandIdle(command.idleSeconds, saver);
  return runX11Idle(command.idleSeconds, runX11Saver, &x11Saver);
}

static int runIdleMode(const CommandLine& command) {
  sd_bus* bus = openSessionBus();
  if (bus) keepFromChildren(sd_bus_get_fd(bus));  // the savers never use it
  int status = runIdleWith(bus, command);
  if (bus) sd_bus_close_unref(bus);
  return status;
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
      if (usesWayland(command)) return runWayland(waylandRequest(command));
      return runX11Host(x11Request(command));
  }
  return 2;
}
