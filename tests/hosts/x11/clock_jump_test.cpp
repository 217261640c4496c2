// The real program while the wall clock jumps under it (libfaketime): set
// back, forward, past 2038 and 2106, frozen, flipping; and a monotonic
// clock that leaps. Each time new smoke must be on the screen within 3 s.
// And a process stopped for under a second goes on without a flash.
#include "x11_host_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

const char* const kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class ClockJump : public X11Host {
 protected:
  std::string timestampFile;
  Window target = 0;

  void SetUp() override {
    X11Host::SetUp();
    if (access(kFaketime, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
    char name[] = "/tmp/wisps-faketime-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    timestampFile = name;
    setClock("+0");
    target = makeTestWindow(server.display, 120, 90);
  }

  void TearDown() override {
    if (!timestampFile.empty()) unlink(timestampFile.c_str());
  }

  // libfaketime reads the file at every clock call: rewritten in place, it
  // is now and then read empty or half written ("failed to parse FAKETIME
  // timestamp"). Written whole beside it and renamed, it is always whole.
  void setClock(const std::string& spec) {
    std::string next = timestampFile + ".next";
    {
      std::ofstream out(next, std::ios::trunc);
      out << spec << "\n";
      out.close();
      ASSERT_TRUE(out) << "cannot write " << next;
    }
    ASSERT_EQ(std::rename(next.c_str(), timestampFile.c_str()), 0) << "cannot rename " << next;
  }

  void startFaked(bool fakeMonotonic) {
    start({"-window-id", hex(target)},
          {std::string("LD_PRELOAD=") + kFaketime, "FAKETIME_TIMESTAMP_FILE=" + timestampFile,
           "FAKETIME_NO_CACHE=1",
           // A sanitized build lets the preloaded clock come before it.
           "ASAN_OPTIONS=verify_asan_link_order=0",
           std::string("FAKETIME_DONT_FAKE_MONOTONIC=") + (fakeMonotonic ? "0" : "1")});
    ASSERT_TRUE(showsSmoke(target)) << wisps.errors();
  }

  // Smoke fades to black within about a second: what is lit 1.5 s after a
  // change was drawn after it.
  bool freshSmokeWithinThreeSeconds() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return eventually(1500, [&] {
      ScreenColours colours = readScreen(server.display, target);
      return smokeSeen(colours);
    });
  }

  void expectSigtermEndsIt() {
    wisps.signal(SIGTERM);
    expectCleanExit();
    EXPECT_EQ(wisps.errors(), "");
  }
};

TEST_F(ClockJump, TheWallClockSetAnywhereKeepsTheSmokeComing) {
  startFaked(false);
  for (const char* spec : {"-1h", "+1d", "@2038-01-20 00:00:00", "@2106-02-08 00:00:00", "+0"}) {
    SCOPED_TRACE(spec);
    setClock(spec);
    EXPECT_TRUE(freshSmokeWithinThreeSeconds());
  }
  expectSigtermEndsIt();
}

TEST_F(ClockJump, AFrozenOrFlippingWallClockKeepsTheSmokeComing) {
  startFaked(false);
  setClock("2026-12-20 12:00:00");  // frozen: every reading the same
  EXPECT_TRUE(freshSmokeWithinThreeSeconds()) << "frozen";
  std::this_thread::sleep_for(std::chrono::milliseconds(7000));
  EXPECT_TRUE(freshSmokeWithinThreeSeconds()) << "after 10 s frozen";
  for (int flip = 0; flip < 6; ++flip) {
    setClock(flip % 2 ? "+0" : "-1h");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(freshSmokeWithinThreeSeconds()) << "flipping every half second";
  expectSigtermEndsIt();
}

TEST_F(ClockJump, AMonotonicLeapIsShortenedToOneTick) {
  startFaked(true);
  setClock("+1h");
  EXPECT_TRUE(freshSmokeWithinThreeSeconds());
  expectSigtermEndsIt();
}

// The mean brightness of a window's picture, 0 (black) to 1 (white).
double meanBrightness(Display* display, Window window) {
  ScreenColours colours = readScreen(display, window);
  return colours.lit * (colours.red + colours.green + colours.blue) / (3 * 255.0);
}

// Stopped (SIGSTOP) for 0.15 to 0.9 s, then continued: the first frame after
// is no brighter than the frames before, not a flash that fades. A flash
// counts the whole stop as one step and is five to fifteen times as bright;
// the picture itself wanders by half or more from frame to frame on a busy
// machine, so the bound is twice the brightest frame of the half second
// before.
TEST_F(X11Host, AShortStopIsNoFlash) {
  Window target = makeTestWindow(server.display, 160, 120);
  start({"-window-id", hex(target)});
  ASSERT_TRUE(showsSmoke(target)) << wisps.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the smoke builds up
  for (int stopMs : {150, 300, 600, 900}) {
    SCOPED_TRACE(testing::Message() << "stopped " << stopMs << " ms");
    double brightest = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
         std::chrono::steady_clock::now() < end;)
      brightest = std::max(brightest, meanBrightness(server.display, target));
    wisps.signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the frame being shown lands
    double stopped = meanBrightness(server.display, target);
    std::this_thread::sleep_for(std::chrono::milliseconds(stopMs));
    wisps.signal(SIGCONT);
    double after = stopped;
    ASSERT_TRUE(eventually(2000, [&] {
      after = meanBrightness(server.display, target);
      return after != stopped;
    })) << "nothing drawn after the stop";
    std::printf("stopped %d ms: mean brightness at most %.4f before, %.4f first frame after\n",
                stopMs, brightest, after);
    EXPECT_LE(after, 2 * brightest);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  wisps.signal(SIGTERM);
  expectCleanExit();
}

}  // namespace
