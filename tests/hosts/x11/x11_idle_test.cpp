// `wisps --idle SECONDS` on an X server with two monitors: input keeps the
// saver away, a spell without it starts one on each monitor, a key ends
// them and the wait begins again; it costs nothing while it waits, and it
// gives way to xscreensaver.
#include "x11_monitors.h"
#include "process_cpu.h"

#include <pwd.h>
#include <unistd.h>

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

TEST_F(IdleOnX11, InputKeepsTheSaverAwayItComesWhenIdleAndAKeyEndsItUntilNextTime) {
  start({"--idle", std::to_string(kIdleSeconds)});
  // Twice the idle time with input every half second: the pointer, and a
  // client that resets the screen saver as a video player does.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(runWithDisplay(server, i % 2 ? "xset s reset" : "xdotool mousemove_relative 1 0"),
              0);
    ASSERT_FALSE(saverShown()) << "the saver came while there was input";
  }
  Clock::time_point lastInput = Clock::now();
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
    return blueDominant(readScreenArea(server.display, root(), kLeft.x, kLeft.y, kLeft.width,
                                       kLeft.height)) ||
           (wisps.waitFor(0), wisps.exited());
  })) << wisps.errors();
  double toSmoke = std::chrono::duration<double>(Clock::now() - lastInput).count() - kIdleSeconds;
  std::printf("from the idle moment to smoke: %.2f s\n", toSmoke);
  EXPECT_GT(toSmoke, -0.2) << "the saver came before the idle time was up";
  expectSaverOnBothMonitors();

  xdotool("key space");
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !saverShown(); })) << "the key did not end it";
  EXPECT_FALSE(wisps.waitFor(0)) << "--idle ended with the saver: " << wisps.errors();
  // And after the idle time again, it is back.
  expectSaverOnBothMonitors();

  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_FALSE(saverShown()) << "the saver outlived --idle";
  EXPECT_EQ(wisps.errors(), "");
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
