// `wisps --idle SECONDS` on an X server with two monitors: a spell without
// input starts a saver on each monitor (input keeping it away and a key
// ending it are the hosts' contract, in x11_host_test), it costs nothing
// while it waits, and it gives way to xscreensaver.
#include "x11_monitors.h"
#include "process_cpu.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kIdleSeconds = 2;

class IdleOnX11 : public TwoMonitors {
 protected:
  bool saverShown() { return !windowsNamed(server.display, "Screen Saver").empty(); }

  // The saver's windows at both monitors' geometries, with smoke centred on each.
  void expectSaverOnBothMonitors() {
    std::vector<Window> windows = awaitWindows(2);
    ASSERT_EQ(windows.size(), 2u) << wisps.errors();
    EXPECT_NE(windowOver(windows, kLeft), 0u);
    EXPECT_NE(windowOver(windows, kRight), 0u);
    EXPECT_TRUE(smokeCentredOn(kLeft));
    EXPECT_TRUE(smokeCentredOn(kRight));
  }
};

// The saver's own options reach it: --span gives one window across both.
TEST_F(IdleOnX11, SpanReachesItsSaverOneWindowAcrossBothMonitors) {
  start({"--idle", "1", "--span"});
  std::vector<Window> windows = awaitWindows(1);
  ASSERT_EQ(windows.size(), 1u) << wisps.errors();
  EXPECT_NE(windowOver(windows, Area{0, 0, 3200, 1080}), 0u) << "not one window across both";
  EXPECT_TRUE(smokeCentredOn(Area{0, 0, 3200, 1080}));
  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

// A saver killed (the OOM killer) is one line and comes again while the
// desktop stays idle; one monitor's process killed leaves the watch as it
// is, and after a key and the next idle spell both monitors are covered.
// Every process of it is named wisps.
TEST_F(IdleOnX11, AKilledSaverIsOneLineAndTheWatchGoesOn) {
  start({"--idle", "1"});
  ASSERT_EQ(awaitWindows(2).size(), 2u) << wisps.errors();
  std::vector<pid_t> saver = childPids(wisps.pid);
  ASSERT_EQ(saver.size(), 1u);
  std::vector<pid_t> other = childPids(saver[0]);
  ASSERT_EQ(other.size(), 1u) << "no process for the other monitor";
  std::vector<pid_t> named = namedWisps();
  for (pid_t pid : {wisps.pid, saver[0], other[0]})
    EXPECT_NE(std::find(named.begin(), named.end(), pid), named.end())
        << "process " << pid << " is not named wisps";

  ASSERT_EQ(kill(saver[0], SIGKILL), 0);
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] {
    std::vector<pid_t> now = childPids(wisps.pid);
    return now.size() == 1 && now[0] != saver[0];
  })) << "no saver again: " << wisps.errors();
  EXPECT_FALSE(wisps.waitFor(0)) << "--idle ended with its saver: " << wisps.errors();
  std::string said = wisps.errors();
  EXPECT_NE(said.find("signal 9"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !processRunning(other[0]); }))
      << "the killed saver's other monitor stayed";
  expectSaverOnBothMonitors();

  saver = childPids(wisps.pid);
  ASSERT_EQ(saver.size(), 1u);
  std::vector<pid_t> monitor = childPids(saver[0]);
  ASSERT_EQ(monitor.size(), 1u);
  ASSERT_EQ(kill(monitor[0], SIGKILL), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  xdotool("key space");
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !saverShown(); })) << "the key did not end it";
  expectSaverOnBothMonitors();
  wisps.signal(SIGTERM);
  expectCleanExit();
}

// A saver that keeps dying: after the fifth death within a minute one more
// line, and no saver (nor a wake-up) until input has come and gone; then
// the next idle spell brings one again.
TEST_F(IdleOnX11, FiveDeathsInAMinuteWaitForInputToComeAndGo) {
  start({"--idle", "1"});
  for (int death = 1; death <= 5; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    std::vector<pid_t> saver;
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
      saver = childPids(wisps.pid);
      return saver.size() == 1 && saverShown();
    })) << wisps.errors();
    ASSERT_EQ(kill(saver[0], SIGKILL), 0);
    ASSERT_TRUE(eventually(kExitTimeoutMs, [&] {
      std::vector<pid_t> now = childPids(wisps.pid);
      return now.empty() || now[0] != saver[0];
    }));
  }
  WaitCost cost = costOfWaiting(wisps.pid, 2);
  EXPECT_TRUE(childPids(wisps.pid).empty()) << "a saver came after five deaths";
  EXPECT_EQ(cost.wakeUps, 0) << "it did not wait";
  ASSERT_FALSE(wisps.waitFor(0)) << wisps.errors();
  std::string said = wisps.errors();
  EXPECT_NE(said.find("5 times within a minute"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 6) << said;  // one for each, one more
  xdotool("mousemove_relative 20 0");
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] { return saverShown(); })) << wisps.errors();
  wisps.signal(SIGTERM);
  expectCleanExit();
}

// The saver's end seen late (the watch stopped meanwhile, as a loaded
// machine may): the idle time went past SECONDS unseen, and the next saver
// comes at once, without more input.
TEST_F(IdleOnX11, ASaverEndSeenLateStillBringsTheNextWithoutInput) {
  start({"--idle", "2"});
  ASSERT_EQ(awaitWindows(2).size(), 2u) << wisps.errors();
  {
    StalledProcess stalled(wisps.pid);
    xdotool("mousemove_relative 20 0");
    EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !saverShown(); })) << "the move did not end it";
    std::this_thread::sleep_for(std::chrono::seconds(5));
  }
  Clock::time_point resumed = Clock::now();
  EXPECT_TRUE(eventually(8000, [&] { return saverShown(); })) << "no saver without more input";
  std::printf("from the watch going on to a saver: %.2f s\n",
              std::chrono::duration<double>(Clock::now() - resumed).count());
  wisps.signal(SIGTERM);
  expectCleanExit();
}

// A session bus that takes the connection and never answers: the idle mode
// goes on without it within a second, with at most one line.
TEST_F(IdleOnX11, ASessionBusThatNeverAnswersHoldsItASecondAtMost) {
  char pattern[] = "/tmp/wisps-stalled-bus-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string path = std::string(pattern) + "/bus";
  int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 8), 0);  // connections wait in the backlog, never accepted
  Clock::time_point started = Clock::now();
  start({"--idle", "1"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + path});
  EXPECT_TRUE(eventually(10000, [&] { return saverShown() || wisps.waitFor(0); })) << wisps.errors();
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("from the start to the saver, with a stalled bus: %.2f s\n", seconds);
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  EXPECT_LT(seconds, 4.0) << "a stalled bus held the idle mode";  // 1 s idle + 1 s for the bus
  std::string said = wisps.errors();
  EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
  wisps.signal(SIGTERM);
  expectCleanExit();
  close(listening);
  std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

// While it waits it draws nothing and wakes for no timer.
TEST_F(IdleOnX11, WaitingCostsNothing) {
  start({"--idle", "600"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its start is not the wait
  expectWaitingCostsNothing(wisps.pid);
  EXPECT_FALSE(saverShown());
  wisps.signal(SIGTERM);
  expectCleanExit();
}

// The xscreensaver daemon marks the root window while it runs: then it is
// the one to run Wisps, and --idle says so and ends.
TEST_F(IdleOnX11, GivesWayToXscreensaver) {
  // As root, xscreensaver gives up at once: it runs as nobody, as users run it.
  uid_t uid = 0;
  gid_t gid = 0;
  if (geteuid() == 0) {
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no unprivileged user to run the daemon";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  char pattern[] = "/tmp/wisps-idle-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string home = pattern;
  ASSERT_EQ(chown(home.c_str(), uid ? uid : geteuid(), uid ? gid : getegid()), 0);
  ChildProcess daemon;
  ASSERT_TRUE(daemon.start({"xscreensaver", "-no-splash"},
                           {"DISPLAY=" + server.name, "HOME=" + home, "USER=nobody",
                            "LOGNAME=nobody"},
                           uid, gid));
  std::vector<std::string> environment = {"DISPLAY=" + server.name, "HOME=" + home,
                                          "USER=nobody", "LOGNAME=nobody"};
  // Up once its own command finds it.
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    ChildProcess command;
    return command.start({"xscreensaver-command", "-time"}, environment, uid, gid) &&
           command.waitFor(10000) && command.exitCode() == 0;
  })) << daemon.errors();
  start({"--idle", "1"});
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "it did not end";
  EXPECT_EQ(wisps.exitCode(), 1);
  std::string said = wisps.errors();
  EXPECT_NE(said.find("xscreensaver 6"), std::string::npos) << said;
  EXPECT_NE(said.find("~/.xscreensaver"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  daemon.signal(SIGTERM);
  daemon.waitFor(kExitTimeoutMs);
  EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

}  // namespace
