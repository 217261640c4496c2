// `wisps --idle` under a headless mutter (gnome/mutter_session.h): a killed
// saver comes again, an idle inhibitor held through the session manager
// keeps it away, waiting costs nothing, and a session gone is one line; on
// X11 with mutter as window manager; and the hosts' shared contract
// (host_contract.h) through RemoteDesktop's keyboard and pointer, --idle's
// loop (mutter's idle monitor) with it.
#include <gtest/gtest.h>

#include "mutter_session.h"
#include "idle_checks.h"
#include "../host_contract.h"
#include "process_cpu.h"
#include "pictures.h"  // readPng

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

using namespace gnome;
using Clock = std::chrono::steady_clock;

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;

// How often the process has given up the processor of its own accord: each
// wake from a wait ends in one more.
class IdleOnGnome : public ::testing::Test {
 protected:
  IdleOnGnome() : input(session) {}
  MutterSession session;
  RemoteDesktop input;
  ChildProcess wisps;
  ScreenColours colours;  // the last picture of the monitor

  // What the last picture showed, for a failure's message.
  std::string shown() const {
    return std::to_string(colours.width) + "x" + std::to_string(colours.height) + ", " +
           std::to_string(colours.lit) + " lit, mean colour " + std::to_string(colours.red) + " " +
           std::to_string(colours.green) + " " + std::to_string(colours.blue) + "; " +
           wisps.errors() + input.helper.errors();
  }

  void SetUp() override {
    if (!installed("mutter"))
      GTEST_SKIP() << "mutter is not installed (scripts/install-deps test installs it)";
    ASSERT_TRUE(session.running()) << "the session (mutter, PipeWire) did not start: "
                                   << session.group.errors();
    ASSERT_TRUE(input.ready()) << "no RemoteDesktop session: " << input.helper.errors();
    // The seat gets its keyboard with the session's first key.
    ASSERT_TRUE(input.send("key 42")) << input.helper.errors();  // left Shift
  }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WISPS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(wisps.start(argv, {"XDG_RUNTIME_DIR=" + session.runtimeDir(),
                                   std::string("WAYLAND_DISPLAY=") + kSocket, "DISPLAY=",
                                   "DBUS_SESSION_BUS_ADDRESS=" + session.busAddress}));
  }

  bool smokeShown() {
    std::string shot = session.dir + "/shot.png";
    unlink(shot.c_str());  // a shot that failed must not show the last one
    if (!input.send("shot " + shot, 15000)) return false;
    colours = readPng(shot);
    // mutter's own desktop is one flat colour, lit all over (and bluish).
    return blueDominant(colours) && colours.lit > 0.05 && colours.lit < 0.9 &&
           colours.width == kMonitorWidth && colours.height == kMonitorHeight;
  }

  // mutter's flat desktop, and no smoke.
  bool desktopShown() {
    std::string shot = session.dir + "/shot.png";
    unlink(shot.c_str());
    if (!input.send("shot " + shot, 15000)) return false;
    colours = readPng(shot);
    return colours.lit > 0.9;
  }

  bool monitorShowsSmoke() {
    return eventually(kPictureTimeoutMs, [&] { return smokeShown() || wisps.waitFor(0); }) &&
           !wisps.waitFor(0);
  }

  bool keyEndsTheSaver(Clock::time_point* typed) {
    return ::keyEndsTheSaver(wisps, [&] { return input.send("keysym 0x78"); }, typed);  // x
  }

  void expectCleanStop() { ::expectCleanStop(wisps, kExitTimeoutMs); }
};

// The contract's adapter: RemoteDesktop's keyboard and pointer, and its
// pictures of the one monitor.
class GnomeContract : public IdleOnGnome {
 protected:
  static const int kKeyAttempts = 1;  // the seat's keyboard came with SetUp's first key

  std::vector<std::vector<std::string>> fullScreenModes() { return {{"-s"}}; }
  void start(std::vector<std::string> args) {
    if (args.empty() || args[0] != "--idle") args.insert(args.begin(), "--wayland");
    IdleOnGnome::start(args);
  }
  bool showsSmoke() { return monitorShowsSmoke(); }
  void checkWindow() {}  // nothing of mutter's own to check in a window
  bool type(ContractKey key) {
    const char* keysyms[] = {"0xff1b", "0x71", "0x20", "0x78"};  // Escape, q, space, x
    return input.send(std::string("keysym ") + keysyms[static_cast<int>(key)]);
  }
  bool click() { return input.send("button 272"); }  // BTN_LEFT
  bool move(int dx, int dy) { return input.send("move " + std::to_string(dx) + " " + std::to_string(dy)); }
  // The middle of the monitor, wherever the pointer was: into the corner, then out.
  void placePointer() {
    input.send("move -5000 -5000");
    input.send("move " + std::to_string(kMonitorWidth / 2) + " " + std::to_string(kMonitorHeight / 2));
  }
  // The pointer is seen on the saver first: a nudge and back.
  void pointerOnTheSaver() {
    input.send("move 1 0");
    input.send("move -1 0");
  }
  std::string closeRequest() {
    return "a bare mutter has no shell: no title bar (the saver draws none), script or bus call "
           "closes another client's window";
  }
  bool nothingLeft() { return desktopShown(); }
  bool covered() { return monitorShowsSmoke(); }
  bool keepBusy(int) { return input.send("key 42"); }  // left Shift
  std::string complaints() { return wisps.errors(); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Gnome, HostContract, GnomeContract);

namespace {

// The saver killed (the OOM killer): one line, the saver back at once while
// idle, and again after a key and the next idle spell.
TEST_F(IdleOnGnome, AKilledSaverIsOneLineAndComesAgain) {
  start({"--idle", "2"});
  ASSERT_TRUE(monitorShowsSmoke()) << shown();
  std::vector<pid_t> saver = childrenOf(wisps.pid);
  ASSERT_EQ(saver.size(), 1u);
  expectKilledSaverReplaced(wisps, saver[0], [&] { return monitorShowsSmoke(); }, kPictureTimeoutMs);
  Clock::time_point keyed;
  ASSERT_TRUE(keyEndsTheSaver(&keyed)) << wisps.errors();
  EXPECT_TRUE(monitorShowsSmoke()) << shown();
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

// gnome-session is not part of the test session: a stand-in takes its
// inhibitors (gnome/session_manager.py), as a video player asks for one.
TEST_F(IdleOnGnome, AnIdleInhibitorKeepsItAwayUntilItLetsGo) {
  ChildProcess manager, player;
  std::vector<std::string> bus = {"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress};
  ASSERT_TRUE(manager.start({"/usr/bin/python3", SESSION_MANAGER, "serve"}, bus));
  ASSERT_TRUE(eventually(5000, [&] { return manager.output() == "serving\n"; })) << manager.errors();
  ASSERT_TRUE(player.start({"/usr/bin/python3", SESSION_MANAGER, "inhibit"}, bus));
  ASSERT_TRUE(eventually(5000, [&] { return player.output() == "inhibiting\n"; })) << player.errors();
  start({"--idle", "1"});
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_TRUE(childrenOf(wisps.pid).empty()) << "a saver came despite the inhibitor";
  EXPECT_TRUE(desktopShown()) << shown();
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  // Let go while the session sits idle: the saver comes with no new input.
  player.signal(SIGTERM);
  ASSERT_TRUE(player.waitFor(kExitTimeoutMs));
  EXPECT_TRUE(monitorShowsSmoke()) << shown();
  expectCleanStop();
  manager.signal(SIGTERM);
  manager.waitFor(kExitTimeoutMs);
}

// Waiting, it sleeps in one poll on the bus: no CPU time and no wake-ups.
TEST_F(IdleOnGnome, WaitingCostsNoCpuAndWakesForNothing) {
  start({"--idle", "3600"});
  std::this_thread::sleep_for(std::chrono::seconds(1));  // connected and waiting
  expectWaitingCostsNothing(wisps.pid);
  EXPECT_TRUE(childrenOf(wisps.pid).empty());
  expectCleanStop();
}

// GNOME on X11: mutter is the X server's window manager, and its idle
// monitor, not the server's idle time, is what --idle follows there (the
// session manager's inhibitor is mutter's path's alone: the server's idle
// time knows nothing of it).
TEST(IdleOnGnomeX11, AnInhibitorKeepsItAwayThenTheSaverCoversTheScreenAndAKeyEndsIt) {
  if (!installed("mutter"))
    GTEST_SKIP() << "mutter is not installed (scripts/install-deps test installs it)";
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.running());
  MutterSession session(server.name);
  ASSERT_TRUE(session.running()) << "mutter did not start on " << server.name << ": "
                                 << session.group.errors();
  ChildProcess manager, player, wisps;
  std::vector<std::string> bus = {"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress};
  ASSERT_TRUE(manager.start({"/usr/bin/python3", SESSION_MANAGER, "serve"}, bus));
  ASSERT_TRUE(eventually(5000, [&] { return manager.output() == "serving\n"; })) << manager.errors();
  ASSERT_TRUE(player.start({"/usr/bin/python3", SESSION_MANAGER, "inhibit"}, bus));
  ASSERT_TRUE(eventually(5000, [&] { return player.output() == "inhibiting\n"; })) << player.errors();
  ASSERT_TRUE(wisps.start({WISPS_BINARY, "--idle", "1"},
                          {"DISPLAY=" + server.name, "WAYLAND_DISPLAY=", bus[0]}));
  Window root = DefaultRootWindow(server.display);
  auto smoke = [&] {
    ScreenColours colours = readScreen(server.display, root);
    return blueDominant(colours) && colours.lit > 0.05 && colours.lit < 0.9;
  };
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(childrenOf(wisps.pid).empty()) << "a saver came despite the inhibitor";
  EXPECT_FALSE(smoke());
  player.signal(SIGTERM);
  ASSERT_TRUE(player.waitFor(kExitTimeoutMs));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return smoke() || wisps.waitFor(0); }) &&
              !wisps.exited())
      << wisps.errors();
  EXPECT_EQ(windowsNamed(server.display, "Screen Saver").size(), 1u);
  ASSERT_EQ(runWithDisplay(server, "xdotool key x"), 0);
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return childrenOf(wisps.pid).empty(); }))
      << "a key did not end the saver";
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
  manager.signal(SIGTERM);
  manager.waitFor(kExitTimeoutMs);
}

// mutter gone while it waits (it leads the session, so its bus goes too):
// one line, exit 1.
TEST_F(IdleOnGnome, ASessionGoneWhileWaitingIsOneLineAndExitOne) {
  start({"--idle", "3600"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // connected and waiting
  FILE* answer = popen(("gdbus call --address '" + session.busAddress +
                        "' --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                        "--method org.freedesktop.DBus.GetConnectionUnixProcessID "
                        "org.gnome.Mutter.IdleMonitor")
                           .c_str(),
                       "r");
  ASSERT_NE(answer, nullptr);
  int mutter = 0;  // "(uint32 1234,)"
  int read = std::fscanf(answer, "(uint32 %d,)", &mutter);
  pclose(answer);
  ASSERT_TRUE(read == 1 && mutter > 0) << "no pid for mutter's idle monitor";
  kill(mutter, SIGKILL);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "waited on for a mutter that is gone";
  EXPECT_EQ(wisps.exitCode(), 1);
  std::string said = wisps.errors();
  EXPECT_NE(said.find("lost mutter's idle monitor"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace
