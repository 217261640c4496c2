// `wisps --idle` on a headless sway of its own (KDE's idle notice): its
// saver's options reach the saver, a client's idle inhibitor keeps it away,
// it costs nothing while it waits, and it gives way to another saver on
// the bus; KWin's standard notice, and weston with none. (Input keeping it
// away, a key ending it and its coming back are the hosts' contract, in
// wayland_test.)
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "idle_checks.h"
#include "process_cpu.h"
#include "wayland_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;
const char* const kOutputs[] = {"HEADLESS-1", "HEADLESS-2"};

using Clock = std::chrono::steady_clock;

// The desktop and no smoke: a bare sway's output is one colour all over
// (grey on sway 1.7, black on 1.10).
bool desktopOn(const SwaySession& session, const char* output) {
  return plainPicture(session.screenshotFile(output));
}

class IdleOnSway : public ::testing::Test {
 protected:
  IdleOnSway() : session(2) {}
  SwaySession session;
  ChildProcess wisps;

  void SetUp() override { ASSERT_TRUE(session.running()) << "sway did not start"; }

  void start(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
    startAs(&wisps, args, environment);
  }

  void startAs(ChildProcess* process, const std::vector<std::string>& args,
               std::vector<std::string> environment = {}) {
    std::vector<std::string> argv = {WISPS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> all = session.environment();
    all.push_back("DISPLAY=");  // Wayland, not an X server the test runner may have
    all.push_back("DBUS_SESSION_BUS_ADDRESS=");  // no bus but the one a test gives
    all.insert(all.end(), environment.begin(), environment.end());
    ASSERT_TRUE(process->start(argv, all));
  }

  bool everyOutputShowsSmoke(int milliseconds) {
    return eventually(milliseconds, [&] {
      return (session.smokeOn(kOutputs[0]) && session.smokeOn(kOutputs[1])) || wisps.waitFor(0);
    }) && !wisps.waitFor(0);
  }

  // A key through a fresh virtual keyboard (wtype's, which types last).
  bool keyEndsTheSaver(Clock::time_point* typed) {
    return ::keyEndsTheSaver(wisps, [&] { return session.run("wtype -s 200 x") == 0; }, typed);
  }

  void expectCleanStop() { ::expectCleanStop(wisps, kExitTimeoutMs); }
};

// The saver's own options reach it: --xdg-fullscreen gives a full-screen
// toplevel on each output, where sway offers overlays.
TEST_F(IdleOnSway, XdgFullScreenReachesItsSaver) {
  start({"--idle", "1", "--xdg-fullscreen"});
  ASSERT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
  std::string tree = session.message("-t get_tree");
  int toplevels = 0;
  for (size_t at = tree.find("\"app_id\": \"wisps\""); at != std::string::npos;
       at = tree.find("\"app_id\": \"wisps\"", at + 1))
    ++toplevels;
  EXPECT_EQ(toplevels, 2) << "not a toplevel on each output";
  EXPECT_NE(tree.find("\"fullscreen_mode\": 1"), std::string::npos) << "not full screen";
  expectCleanStop();
}

TEST_F(IdleOnSway, AClientInhibitingIdleKeepsItAwayUntilItLetsGo) {
  // The player's window on the first output (sway 1.10 focuses the other
  // first), whose title bar is as blue as smoke: the second stays bare.
  session.message("focus output " + std::string(kOutputs[0]));
  ChildProcess player;
  ASSERT_TRUE(player.start({INHIBIT_HELPER}, session.environment()));
  ASSERT_TRUE(eventually(5000, [&] { return player.output() == "inhibiting\n"; })) << player.errors();
  start({"--idle", "1"});
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_TRUE(childrenOf(wisps.pid).empty()) << "a saver came despite the inhibitor";
  EXPECT_FALSE(session.smokeOn(kOutputs[1]));
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  player.signal(SIGTERM);
  ASSERT_TRUE(player.waitFor(kExitTimeoutMs));
  EXPECT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
  expectCleanStop();
}

// Waiting, it sleeps in one poll: no CPU time and no wake-ups at all.
TEST_F(IdleOnSway, WaitingCostsNoCpuAndWakesForNothing) {
  start({"--idle", "3600"});
  std::this_thread::sleep_for(std::chrono::seconds(1));  // connected and waiting
  expectWaitingCostsNothing(wisps.pid);
  EXPECT_TRUE(childrenOf(wisps.pid).empty());
  expectCleanStop();
}

// A compositor that goes away while it waits: one line, exit 1.
TEST_F(IdleOnSway, ACompositorGoneWhileWaitingIsOneLineAndExitOne) {
  start({"--idle", "3600"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // connected and waiting
  session.sway.signal(SIGKILL);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "waited on for a compositor that is gone";
  EXPECT_EQ(wisps.exitCode(), 1);
  std::string said = wisps.errors();
  EXPECT_NE(said.find("lost the connection to the Wayland compositor"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// A private session bus with a name owned by a process of a given name.
struct BusWithOwner {
  ChildProcess bus, owner;
  std::string address;

  BusWithOwner(const std::string& name, const std::string& processName) {
    if (!bus.start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {})) return;
    if (!eventually(5000, [&] { return bus.output().find('\n') != std::string::npos; })) return;
    address = bus.output().substr(0, bus.output().find('\n'));
    owner.start({"/usr/bin/python3", BUS_NAME_OWNER, name, processName}, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    if (!eventually(5000, [&] { return owner.output() == "owned\n"; })) address.clear();
  }
  ~BusWithOwner() {
    owner.signal(SIGTERM);
    owner.waitFor(2000);
    bus.signal(SIGTERM);
    bus.waitFor(2000);
  }
};

TEST_F(IdleOnSway, GivesWayToAnotherSaverOnTheSessionBusButNotToTheDesktopsOwn) {
  const struct {
    const char* busName;
    const char* process;
    const char* mentions;  // nullptr: not a saver, --idle runs
  } cases[] = {
      {"org.mate.ScreenSaver", "mate-screensaver", "mate-screensaver-preferences"},
      {"org.freedesktop.ScreenSaver", "xscreensaver-systemd", "xscreensaver-settings"},
      {"org.freedesktop.ScreenSaver", "some-saver", "'some-saver' owns org.freedesktop.ScreenSaver"},
      {"org.freedesktop.ScreenSaver", "ksmserver", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.busName) + " by " + c.process);
    BusWithOwner bus(c.busName, c.process);
    ASSERT_FALSE(bus.address.empty()) << bus.bus.errors() << bus.owner.errors();
    wisps = ChildProcess();
    start({"--idle", "1"}, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address});
    if (c.mentions) {
      ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "ran beside another saver";
      EXPECT_EQ(wisps.exitCode(), 1);
      std::string said = wisps.errors();
      EXPECT_NE(said.find(c.mentions), std::string::npos) << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
      EXPECT_TRUE(childrenOf(wisps.pid).empty());
    } else {
      EXPECT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
      expectCleanStop();
    }
  }
}

// The saver killed, then one output's process (the OOM killer picks a GL
// process): each is one line, and the saver is back at once while the
// desktop stays idle, and again after a key and the next idle spell.
TEST_F(IdleOnSway, ASaverOrOneOutputsProcessKilledIsOneLineAndTheSaverComesAgain) {
  start({"--idle", "2"});
  ASSERT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
  auto covered = [&] { return everyOutputShowsSmoke(kPictureTimeoutMs); };
  std::vector<pid_t> saver = childrenOf(wisps.pid);
  ASSERT_EQ(saver.size(), 1u);
  expectKilledSaverReplaced(wisps, saver[0], covered, kPictureTimeoutMs);
  saver = childrenOf(wisps.pid);
  ASSERT_EQ(saver.size(), 1u);
  std::vector<pid_t> outputs = childrenOf(saver[0]);
  ASSERT_FALSE(outputs.empty()) << "no output's process";
  // Every one of them is what `pgrep -x wisps` finds.
  std::string named;
  if (FILE* pipe = popen("pgrep -x wisps", "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) named += line;
    pclose(pipe);
  }
  std::vector<pid_t> all = {wisps.pid, saver[0]};
  all.insert(all.end(), outputs.begin(), outputs.end());
  for (pid_t pid : all)
    EXPECT_NE(("\n" + named).find("\n" + std::to_string(pid) + "\n"), std::string::npos)
        << "process " << pid << " is not named wisps";
  size_t earlier = wisps.errors().size();
  expectKilledSaverReplaced(wisps, outputs.back(), covered, kPictureTimeoutMs);
  EXPECT_NE(wisps.errors().find("HEADLESS-", earlier), std::string::npos) << "which output, unsaid";
  Clock::time_point keyed;
  ASSERT_TRUE(keyEndsTheSaver(&keyed)) << wisps.errors();
  EXPECT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

// A second --idle in the session, as a systemd unit beside an exec line
// would start: it says which process runs and ends, and one key ends the
// one saver there is. Without a session bus the lock in XDG_RUNTIME_DIR
// tells, with one the name on the bus. Once the first has gone, another runs.
TEST_F(IdleOnSway, ASecondIdleInTheSessionSaysWhichRunsAndEnds) {
  for (bool withBus : {false, true}) {
    SCOPED_TRACE(withBus ? "with a session bus" : "without a session bus");
    std::unique_ptr<BusWithOwner> bus;
    std::vector<std::string> environment;
    if (withBus) {
      bus.reset(new BusWithOwner("org.example.Unrelated", "unrelated"));
      ASSERT_FALSE(bus->address.empty()) << bus->bus.errors() << bus->owner.errors();
      environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address);
    }
    wisps = ChildProcess();
    start({"--idle", "2"}, environment);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // holding it
    ChildProcess second;
    startAs(&second, {"--idle", "2"}, environment);
    ASSERT_TRUE(second.waitFor(kExitTimeoutMs)) << "a second --idle ran in the session";
    EXPECT_EQ(second.exitCode(), 1);
    std::string said = second.errors();
    EXPECT_NE(said.find("process " + std::to_string(wisps.pid)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    ASSERT_TRUE(everyOutputShowsSmoke(kPictureTimeoutMs)) << wisps.errors();
    Clock::time_point keyed;
    ASSERT_TRUE(keyEndsTheSaver(&keyed)) << wisps.errors();
    EXPECT_TRUE(desktopOn(session, kOutputs[0]) && desktopOn(session, kOutputs[1]));
    expectCleanStop();
    ChildProcess third;
    startAs(&third, {"--idle", "3600"}, environment);
    EXPECT_FALSE(third.waitFor(1000)) << "the first one's hold outlived it: " << third.errors();
    third.signal(SIGTERM);
    EXPECT_TRUE(third.waitFor(kExitTimeoutMs));
  }
}

// weston sends no idle notice: one line saying so, exit 1, at once.
TEST(IdleOnWeston, WithNoIdleNoticeItSaysSoAndEnds) {
  char pattern[] = "/tmp/wisps-weston-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string runtime = pattern;
  ChildProcess weston;
  ASSERT_TRUE(weston.start({"weston", "--backend=headless-backend.so", "--socket=wayland-weston",
                            "--width=640", "--height=480"},
                           {"XDG_RUNTIME_DIR=" + runtime}));
  ASSERT_TRUE(eventually(10000, [&] { return access((runtime + "/wayland-weston").c_str(), F_OK) == 0; }))
      << weston.errors();
  ChildProcess wisps;
  ASSERT_TRUE(wisps.start({WISPS_BINARY, "--idle", "1"},
                          {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-weston", "DISPLAY=",
                           "DBUS_SESSION_BUS_ADDRESS="}));
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "waited for a notice that never comes";
  EXPECT_EQ(wisps.exitCode(), 1);
  std::string said = wisps.errors();
  EXPECT_NE(said.find("sends no idle notice"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  weston.signal(SIGTERM);
  weston.waitFor(kExitTimeoutMs);
  std::system(("rm -rf '" + runtime + "'").c_str());
}

// KWin offers both notices: the standard one is taken, and its idle event
// starts the saver. (Its headless seat takes no test input, so the loop's
// input side is sway's tests' to check.)
TEST(IdleOnKwin, TheStandardNoticeStartsTheSaverAndAStopEndsBoth) {
  if (access("/usr/bin/kwin_wayland", X_OK) != 0) GTEST_SKIP() << "no kwin_wayland";
  char pattern[] = "/tmp/wisps-kwin-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string runtime = pattern;
  // The package's binary carries a file capability, which exec refuses in
  // a container without it; a plain copy runs the same.
  ASSERT_EQ(std::system(("cp /usr/bin/kwin_wayland '" + runtime + "/kwin_wayland'").c_str()), 0);
  ChildProcess kwin;
  ASSERT_TRUE(kwin.start({runtime + "/kwin_wayland", "--virtual", "--socket", "wayland-kwin", "--width", "640",
                          "--height", "480"},
                         {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime, "QT_QPA_PLATFORM=offscreen",
                          "DBUS_SESSION_BUS_ADDRESS="}));
  ASSERT_TRUE(eventually(15000, [&] { return access((runtime + "/wayland-kwin").c_str(), F_OK) == 0; }))
      << kwin.errors();
  ChildProcess wisps;
  ASSERT_TRUE(wisps.start({WISPS_BINARY, "--idle", "1"},
                          {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-kwin", "DISPLAY=",
                           "DBUS_SESSION_BUS_ADDRESS=", "WAYLAND_DEBUG=1"}));
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] { return !childrenOf(wisps.pid).empty(); }))
      << wisps.errors();
  std::vector<pid_t> saver = childrenOf(wisps.pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(childrenOf(wisps.pid), saver) << "the saver did not hold";
  std::string log = wisps.errors();
  // Requests, as libwayland 1.21 (iface@id) and 1.23 (iface#id) both log them.
  size_t asked = log.find(".get_idle_notification(");
  size_t idled = log.find("idled()");
  EXPECT_NE(asked, std::string::npos) << "KDE's notice taken over the standard one";
  EXPECT_EQ(log.find(".get_idle_timeout("), std::string::npos);
  EXPECT_NE(idled, std::string::npos);
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0);
  for (pid_t pid : saver) EXPECT_NE(kill(pid, 0), 0) << "the saver outlived the watch";
  kwin.signal(SIGTERM);
  kwin.waitFor(kExitTimeoutMs);
  std::system(("rm -rf '" + runtime + "'").c_str());
}

}  // namespace
