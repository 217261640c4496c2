// GNOME Shell (43 or 48) headless on virtual monitors, in a D-Bus session of its own
// with a private system bus (without one it exits at start looking for
// logind), settings from a keyfile, PipeWire for its screen cast, and the
// extensions on XDG_DATA_DIRS, both built in the Shell's form: Wisps' and
// the tests' own (gnome/test_extension: the overview hidden at start, windows listed and
// maximized on request over the bus as org.example.WispsTest).
#pragma once

#include "mutter_session.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace gnome {

const char* const kShellSocket = "wayland-wisps-shell";
const char* const kExtension = "wisps@example.org";
// mutter's flat background under the extension: a grey no smoke has.
const int kBackgroundGrey = 0x77;

struct ShellSession : BusSession {
  std::string busAddress;
  pid_t shellPid = 0;

  explicit ShellSession(const std::vector<std::pair<int, int>>& monitors = {{kMonitorWidth,
                                                                              kMonitorHeight}}) {
    if (!makeFolder("wisps-shell")) return;
    std::string home = dir + "/home";
    std::system(("mkdir -p '" + home + "/.config/glib-2.0/settings' '" + home +
                 "/.local/share/gnome-shell'")
                    .c_str());
    // Without GDM the Shell warns on the first monitor that it cannot lock,
    // unless it has done so once.
    std::ofstream(home + "/.local/share/gnome-shell/lock-warning-shown");
    char grey[8];
    std::snprintf(grey, sizeof grey, "#%02x%02x%02x", kBackgroundGrey, kBackgroundGrey,
                  kBackgroundGrey);
    std::ofstream(home + "/.config/glib-2.0/settings/keyfile")
        << "[org/gnome/shell]\nenabled-extensions=['wisps-test@example.org']\n"
        << "[org/gnome/desktop/background]\npicture-options='none'\nprimary-color='" << grey
        << "'\ncolor-shading-type='solid'\n";
    std::string systemBus = dir + "/system-bus";
    std::ofstream(dir + "/system.conf")
        << "<busconfig><type>system</type><listen>unix:path=" << systemBus
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
        << "<allow own=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        << "<allow eavesdrop=\"true\"/></policy></busconfig>\n";
    std::string virtualMonitors;
    for (const auto& size : monitors)
      virtualMonitors +=
          " --virtual-monitor " + std::to_string(size.first) + "x" + std::to_string(size.second);
    start(kLifetimeSeconds,
          {"GSETTINGS_BACKEND=keyfile", "DISPLAY=", "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + systemBus,
           std::string("XDG_DATA_DIRS=") + WISPS_EXTENSION_DATA + ":" + TEST_EXTENSION_DATA +
               ":/usr/share"},
          "dbus-daemon --nofork --nopidfile --config-file='" + dir +
              "/system.conf' & while [ ! -S '" + systemBus +
              "' ]; do sleep 0.05; done; " + kPipeWire + " && exec gnome-shell "
              "--headless --wayland --no-x11 --wayland-display " +
              kShellSocket + virtualMonitors);
    eventually(kStartTimeoutMs, [&] {
      std::string address = writtenAddress();
      // The tests' extension takes its name once the Shell has started it.
      if (!address.empty() && access((runtimeDir() + "/pipewire-0").c_str(), F_OK) == 0 &&
          MutterSession::ownsName(address, "org.example.WispsTest")) {
        busAddress = address;
        return true;
      }
      return group.waitFor(0);
    });
    if (busAddress.empty()) return;
    int pid = 0;
    std::sscanf(call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.gnome.Shell")
                    .c_str(),
                "(uint32 %d,)", &pid);
    shellPid = pid;
  }

  bool running() const { return !busAddress.empty() && shellPid > 0; }

  /// gdbus's answer (and complaint) to a method call on the session's bus.
  std::string call(const std::string& destination, const std::string& path,
                   const std::string& method, const std::string& arguments = "") const {
    std::string command = "gdbus call --address '" + busAddress + "' --dest " + destination +
                          " --object-path " + path + " --method " + method + " " + arguments +
                          " 2>&1";
    std::string answer;
    if (FILE* out = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) answer.append(buffer, got);
      pclose(out);
    }
    return answer;
  }

  /// The tests' extension's answer to one of its methods (its string, unquoted).
  std::string ask(const std::string& method, const std::string& arguments = "") const {
    std::string answer = call("org.example.WispsTest", "/org/example/WispsTest",
                              "org.example.WispsTest." + method, arguments);
    size_t open = answer.find('\''), close = answer.rfind('\'');
    return open == std::string::npos || close <= open ? answer
                                                      : answer.substr(open + 1, close - open - 1);
  }

  /// Switches Wisps' extension on or off; whether the Shell said yes.
  bool switchExtension(bool on) const {
    return call("org.gnome.Shell", "/org/gnome/Shell",
                std::string("org.gnome.Shell.Extensions.") +
                    (on ? "EnableExtension" : "DisableExtension"),
                kExtension)
               .find("(true,)") == 0;
  }
};

}  // namespace gnome
