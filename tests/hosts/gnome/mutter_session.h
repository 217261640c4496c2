// A headless mutter with one 1280x720 virtual monitor in a D-Bus session of
// its own (with PipeWire for its screen cast), and the RemoteDesktop helper
// that types into it and takes its pictures (gnome/remote_desktop.py).
#pragma once

#include "bus_session.h"
#include "x_session.h"  // ChildProcess, eventually, readFile

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace gnome {

const char* const kSocket = "wayland-wisps-mutter";
const int kMonitorWidth = 1280, kMonitorHeight = 720;
// What the session starts (and the input helper) ends after this long even
// if the test itself is killed first, as by ctest's time-out.
const char* const kLifetimeSeconds = "90";
const int kStartTimeoutMs = 20000;
// PipeWire and its session manager, which links the screen cast to its
// readers. NOTE: WirePlumber 0.5 (Debian 13) ends at once when PipeWire's
// socket is not there yet, which a loaded machine often gives; started
// together, the screen cast then never sends a picture. So it waits.
const char* const kPipeWire =
    "{ pipewire & while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.02; done; "
    "wireplumber & }";

inline bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// PipeWire, its session manager and mutter on a bus of their own.
struct MutterSession : BusSession {
  std::string busAddress;

  /// Headless on Wayland; or, given an X display, mutter as that X
  /// server's window manager and compositor (no PipeWire then).
  explicit MutterSession(const std::string& x11Display = "") {
    if (!makeFolder("wisps-mutter")) return;
    // A clean environment: no display of the test runner's, no dconf
    // database to write, a HOME and runtime folder of its own.
    start(kLifetimeSeconds, {"GSETTINGS_BACKEND=memory", "DISPLAY=" + x11Display},
          x11Display.empty()
              ? std::string(kPipeWire) + " && exec mutter --headless --wayland --no-x11 --virtual-monitor " +
                    std::to_string(kMonitorWidth) + "x" + std::to_string(kMonitorHeight) +
                    " --wayland-display " + kSocket
              : std::string("exec mutter --x11 --replace"));
    eventually(kStartTimeoutMs, [&] {
      std::string address = writtenAddress();
      bool up = x11Display.empty() ? access((runtimeDir() + "/" + kSocket).c_str(), F_OK) == 0 &&
                                         access((runtimeDir() + "/pipewire-0").c_str(), F_OK) == 0
                                   : ownsName(address, "org.gnome.Mutter.IdleMonitor");
      if (!address.empty() && up) {
        busAddress = address;
        return true;
      }
      return group.waitFor(0);
    });
  }

  bool running() const { return !busAddress.empty(); }

  /// Whether `name` has an owner on the bus at `address` (gdbus's answer).
  static bool ownsName(std::string address, const std::string& name) {
    address = address.substr(0, address.find('\n'));
    if (address.empty()) return false;
    std::string command = "gdbus call --address '" + address +
                          "' --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                          "--method org.freedesktop.DBus.NameHasOwner " + name + " 2>/dev/null";
    FILE* answer = popen(command.c_str(), "r");
    if (!answer) return false;
    char text[32] = {0};
    bool owned = std::fgets(text, sizeof text, answer) && std::string(text) == "(true,)\n";
    pclose(answer);
    return owned;
  }
};

/// The RemoteDesktop helper, fed through a FIFO; its output says when each
/// command has been done.
struct RemoteDesktop {
  ChildProcess helper;
  std::string commandPipe;
  int commands = -1;
  int sent = 0;

  /// Pictures of the primary monitor, or of each of `connectors` ("shot
  /// PATH N" for the Nth); `session` a MutterSession or a GNOME Shell's.
  template <class Session>
  explicit RemoteDesktop(const Session& session, const std::vector<std::string>& connectors = {}) {
    commandPipe = session.dir + "/remote-desktop";
    if (mkfifo(commandPipe.c_str(), 0600) != 0) return;
    std::vector<std::string> argv = {"/usr/bin/python3", REMOTE_DESKTOP_HELPER, commandPipe,
                                     kLifetimeSeconds};
    argv.insert(argv.end(), connectors.begin(), connectors.end());
    if (!helper.start(argv, {"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress,
                       "XDG_RUNTIME_DIR=" + session.runtimeDir()}))
      return;
    // The FIFO opens once the helper has started its session and opened its end.
    eventually(kStartTimeoutMs, [&] {
      commands = open(commandPipe.c_str(), O_WRONLY | O_NONBLOCK);
      return commands >= 0 || helper.waitFor(0);
    });
    if (commands >= 0) fcntl(commands, F_SETFL, 0);
  }

  ~RemoteDesktop() {
    if (commands >= 0) close(commands);  // the end of its input ends it
    if (helper.pid > 0 && !helper.waitFor(3000)) helper.signal(SIGKILL);
    helper.waitFor(1000);
  }

  bool ready() const { return commands >= 0 && helper.output().find("ready\n") == 0; }

  /// Sends a command and waits until it has been done.
  bool send(const std::string& command, int milliseconds = 5000) {
    std::string line = command + "\n";
    if (commands < 0 ||
        write(commands, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return false;
    ++sent;
    return eventually(milliseconds, [&] { return done() >= sent || helper.waitFor(0); }) &&
           done() >= sent;
  }

  int done() const {
    std::string out = helper.output();
    int count = 0;
    for (size_t at = out.find("done\n"); at != std::string::npos; at = out.find("done\n", at + 1))
      ++count;
    return count;
  }
};

}  // namespace gnome
