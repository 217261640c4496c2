// `wisps --wayland -s` under GNOME's own compositor: a headless mutter with
// one 1280x720 virtual monitor in a D-Bus session of its own (with PipeWire
// for its screen cast), a keyboard and pictures from mutter's RemoteDesktop
// API (gnome/remote_desktop.py), and what passed between wisps and mutter
// read from wisps' WAYLAND_DEBUG log.
#include <gtest/gtest.h>

#include "wayland_session.h"  // readPng

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* kSocket = "wayland-wisps-mutter";
const int kMonitorWidth = 1280, kMonitorHeight = 720;
// What the session starts (and the input helper) ends after this long even
// if the test itself is killed first, as by ctest's time-out.
const char* kLifetimeSeconds = "90";
const int kStartTimeoutMs = 20000;
const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// dbus-run-session running PipeWire, its session manager and mutter, in a
/// process group that `timeout` leads.
struct MutterSession {
  std::string dir;  // runtime/ and home/ of the session, and its bus address
  ChildProcess group;
  std::string busAddress;

  MutterSession() {
    // What the session leaves behind as it ends (mutter, its bus, PipeWire)
    // comes to this process, which reaps it, rather than to init.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char pattern[] = "/tmp/wisps-mutter-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    if (mkdir(runtimeDir().c_str(), 0700) != 0 || mkdir((dir + "/home").c_str(), 0700) != 0) return;
    // A clean environment: no display of the test runner's, no dconf
    // database to write, a HOME and runtime folder of its own.
    std::string addressFile = dir + "/bus";
    group.start({"timeout", "-k", "5", kLifetimeSeconds, "env", "-i", "PATH=/usr/bin:/bin",
                 "HOME=" + dir + "/home", "XDG_RUNTIME_DIR=" + runtimeDir(),
                 "GSETTINGS_BACKEND=memory", "dbus-run-session", "--", "sh", "-c",
                 "echo \"$DBUS_SESSION_BUS_ADDRESS\" > '" + addressFile + ".new' && mv '" +
                     addressFile + ".new' '" + addressFile +
                     "' && { pipewire & wireplumber & } && exec mutter --headless --wayland "
                     "--no-x11 --virtual-monitor " +
                     std::to_string(kMonitorWidth) + "x" + std::to_string(kMonitorHeight) +
                     " --wayland-display " + kSocket},
                {});
    eventually(kStartTimeoutMs, [&] {
      std::string address = readFile(addressFile);
      if (!address.empty() && access((runtimeDir() + "/" + kSocket).c_str(), F_OK) == 0 &&
          access((runtimeDir() + "/pipewire-0").c_str(), F_OK) == 0) {
        busAddress = address.substr(0, address.find('\n'));
        return true;
      }
      return group.waitFor(0);
    });
  }

  ~MutterSession() {
    if (group.pid > 0 && !group.exited()) {
      kill(-group.pid, SIGTERM);  // `timeout` passes it on to its group too
      if (!group.waitFor(5000)) kill(-group.pid, SIGKILL);
      group.waitFor(1000);
    }
    // Whatever is left of the group is this process's to reap, so while
    // some of it is there the group is still the session's to signal.
    if (group.exited() && !reapedGroup()) {
      if (!eventually(3000, [&] { return reapedGroup(); })) kill(-group.pid, SIGTERM);
      if (!eventually(3000, [&] { return reapedGroup(); })) kill(-group.pid, SIGKILL);
      eventually(1000, [&] { return reapedGroup(); });
    }
    if (!dir.empty() && std::system(("rm -rf '" + dir + "'").c_str()) != 0) std::perror("rm");
  }

  bool running() const { return !busAddress.empty(); }
  std::string runtimeDir() const { return dir + "/runtime"; }

  /// Reaps what has ended of the group; whether nothing of it is left.
  bool reapedGroup() const {
    while (waitpid(-group.pid, nullptr, WNOHANG) > 0) {
    }
    return waitpid(-group.pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
  }
};

/// The RemoteDesktop helper, fed through a FIFO; its output says when each
/// command has been done.
struct RemoteDesktop {
  ChildProcess helper;
  std::string commandPipe;
  int commands = -1;
  int sent = 0;

  explicit RemoteDesktop(const MutterSession& session) {
    commandPipe = session.dir + "/remote-desktop";
    if (mkfifo(commandPipe.c_str(), 0600) != 0) return;
    if (!helper.start({"/usr/bin/python3", REMOTE_DESKTOP_HELPER, commandPipe, kLifetimeSeconds},
                      {"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress,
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

/// What wisps' WAYLAND_DEBUG log says of its full-screen toplevel.
struct SaverTrace {
  std::vector<std::pair<int, int>> configures;    // xdg_toplevel.configure sizes, in order
  std::vector<std::pair<int, int>> acknowledged;  // the toplevel size each ack_configure took
  std::vector<std::pair<int, int>> buffers;       // sizes of the buffers it made
  int commits = 0;                                // of the toplevel's surface, after the first ack
  bool keyboardFocus = false;                     // wl_keyboard.enter without a leave since
  std::string complaints;                         // what else it wrote on stderr
};

// `WAYLAND_DEBUG=1` lines: "[ 123.456]  -> wl_surface@7.commit()" for a
// request, without the arrow for an event.
SaverTrace readTrace(const std::string& log) {
  SaverTrace trace;
  std::string surface;  // "wl_surface@N" of the toplevel
  std::istringstream lines(log);
  std::string line;
  auto after = [&](const char* text) -> const char* {
    size_t at = line.find(text);
    return at == std::string::npos ? nullptr : line.c_str() + at + std::strlen(text);
  };
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '[') {
      trace.complaints += line + "\n";
      continue;
    }
    int width = 0, height = 0;
    unsigned id = 0;
    if (const char* rest = after(".get_xdg_surface(new id xdg_surface@")) {
      if (std::sscanf(rest, "%*u, wl_surface@%u", &id) == 1)
        surface = "wl_surface@" + std::to_string(id);
    } else if (line.find("xdg_toplevel@") != std::string::npos && after(".configure(")) {
      if (std::sscanf(after(".configure("), "%d, %d", &width, &height) == 2)
        trace.configures.emplace_back(width, height);
    } else if (after(".ack_configure(")) {
      trace.acknowledged.push_back(trace.configures.empty() ? std::make_pair(-1, -1)
                                                            : trace.configures.back());
    } else if (const char* rest = after(".create_buffer(new id wl_buffer@")) {
      // wl_shm_pool: (id, offset, width, height, stride, format)
      if (std::sscanf(rest, "%*u, %*d, %d, %d", &width, &height) == 2)
        trace.buffers.emplace_back(width, height);
    } else if (const char* rest = after(".create_immed(new id wl_buffer@")) {
      // linux-dmabuf: (id, width, height, format, flags)
      if (std::sscanf(rest, "%*u, %d, %d", &width, &height) == 2)
        trace.buffers.emplace_back(width, height);
    } else if (!surface.empty() && after((" -> " + surface + ".commit()").c_str())) {
      if (!trace.acknowledged.empty()) ++trace.commits;
    } else if (line.find("wl_keyboard@") != std::string::npos) {
      if (after(".enter(")) trace.keyboardFocus = true;
      if (after(".leave(")) trace.keyboardFocus = false;
    }
  }
  return trace;
}

std::string sizes(const std::vector<std::pair<int, int>>& list) {
  std::string text;
  for (const auto& size : list)
    text += " " + std::to_string(size.first) + "x" + std::to_string(size.second);
  return text.empty() ? " none" : text;
}

TEST(Gnome, FullScreenTakesTheMonitorsSizeDrawsAndAKeyEndsIt) {
  if (!installed("mutter"))
    GTEST_SKIP() << "mutter is not installed (scripts/install-deps test installs it)";
  MutterSession session;
  ASSERT_TRUE(session.running()) << "the session (mutter, PipeWire) did not start: "
                                 << session.group.errors();
  RemoteDesktop input(session);
  ASSERT_TRUE(input.ready()) << "no RemoteDesktop session: " << input.helper.errors();
  // The seat gets its keyboard with the session's first key, a moment
  // later; before any client is there, this one goes to nobody.
  ASSERT_TRUE(input.send("key 42")) << input.helper.errors();  // left Shift

  ChildProcess wisps;
  ASSERT_TRUE(
      wisps.start({WISPS_BINARY, "--wayland", "-s"},
                  {"XDG_RUNTIME_DIR=" + session.runtimeDir(),
                   std::string("WAYLAND_DISPLAY=") + kSocket, "DISPLAY=", "WAYLAND_DEBUG=1"}));
  SaverTrace trace;
  bool drawing = eventually(kStartTimeoutMs, [&] {
    trace = readTrace(wisps.errors());
    return (trace.commits >= 3 && trace.keyboardFocus) || wisps.waitFor(0);
  });
  ASSERT_TRUE(drawing && !wisps.exited())
      << "exit " << wisps.exitCode() << ", configures" << sizes(trace.configures) << ", commits "
      << trace.commits << ", keyboard " << trace.keyboardFocus << "\n"
      << trace.complaints;

  // Full screen on the one monitor: its size, configured, acknowledged and drawn at.
  const std::pair<int, int> monitor(kMonitorWidth, kMonitorHeight);
  auto allMonitorSized = [&](const std::vector<std::pair<int, int>>& list) {
    return !list.empty() &&
           std::count(list.begin(), list.end(), monitor) == static_cast<long>(list.size());
  };
  EXPECT_TRUE(allMonitorSized(trace.acknowledged))
      << "acknowledged" << sizes(trace.acknowledged) << " of configures" << sizes(trace.configures);
  EXPECT_TRUE(allMonitorSized(trace.buffers)) << "buffers" << sizes(trace.buffers);

  // Frames keep coming, the monitor shows smoke, and neither the warm-up
  // key nor the keyboard arriving ended it.
  int before = trace.commits;
  EXPECT_TRUE(eventually(5000, [&] { return readTrace(wisps.errors()).commits >= before + 10; }))
      << "commits stayed near " << before;
  std::string shot = session.dir + "/shot.png";
  ScreenColours colours;
  EXPECT_TRUE(eventually(kPictureTimeoutMs,
                         [&] {
                           colours =
                               input.send("shot " + shot, 15000) ? readPng(shot) : ScreenColours{};
                           return (blueDominant(colours) && colours.lit > 0.05) || wisps.waitFor(0);
                         }) &&
              !wisps.exited())
      << "the monitor shows " << colours.width << "x" << colours.height << ", " << colours.lit
      << " lit, mean colour " << colours.red << " " << colours.green << " " << colours.blue << "\n"
      << input.helper.errors();
  EXPECT_EQ(colours.width, kMonitorWidth);
  EXPECT_EQ(colours.height, kMonitorHeight);
  ASSERT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << " before a key";

  ASSERT_TRUE(input.send("keysym 0x78")) << input.helper.errors();  // x
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "a key did not end it";
  EXPECT_EQ(wisps.exitCode(), 0);
  EXPECT_EQ(readTrace(wisps.errors()).complaints, "");
}

}  // namespace
