// The power rules on sway as shipped, with UPower and power-profiles-daemon
// stood in for on a private system bus: the wallpaper paused on battery and
// drawing again at once on mains, each row of the table for -s, a battery
// held at a charge limit, UPower coming and going, no system bus at all,
// --on-battery, --fps, and a paused saver that waits without waking.
#include <gtest/gtest.h>

#include "power_bus.h"
#include "process_cpu.h"
#include "wayland_session.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {

const int kPictureTimeoutMs = 15000;
// A paused saver may cost this share of a drawing one at most.
const double kPausedShare = 0.02;
// The first frame after the mains come back comes this soon at most.
const int kResumeMs = 1000;
// UPower's display device states and warning levels.
const unsigned kDischarging = 2, kPendingDischarge = 6;
const unsigned kNoWarning = 1, kLowWarning = 3;

struct PoweredSway {
  PowerBus bus;
  SwaySession session{ShippedSway{}};

  std::vector<std::string> environment(bool protocolLog = true) const {
    std::vector<std::string> environment = session.environment();
    environment.push_back("DISPLAY=");
    environment.push_back(bus.environment());
    if (protocolLog) environment.push_back("WAYLAND_DEBUG=client");
    return environment;
  }
};

// What the saver said besides its protocol log.
std::string saidLines(const std::string& errors) {
  std::istringstream lines(errors);
  std::string line, said;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != '[' && line[0] != ' ') said += line + "\n";
  return said;
}

// Frames a second the process drew over `milliseconds` from now.
double frameRate(const ChildProcess& wisps, int milliseconds) {
  uint32_t from = protocolClockMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return framesSince(wisps.errors(), from, nullptr) * 1000.0 / milliseconds;
}

bool drawing(const ChildProcess& wisps) {
  return eventually(kPictureTimeoutMs, [&] {
    uint32_t from = protocolClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return framesSince(wisps.errors(), from, nullptr) > 2;
  });
}

// Milliseconds from `from` to the process's next frame; -1 if none came in 3 s.
int msToNextFrame(const ChildProcess& wisps, uint32_t from) {
  uint32_t first = 0;
  if (!eventually(3000, [&] { return framesSince(wisps.errors(), from, &first) > 0; })) return -1;
  return protocolMsBetween(from, first);
}

// A key ends -s, with status 0. wtype's virtual keyboard is new to the
// seat each time: it waits 200 ms before the key, so that the saver has
// bound the new keyboard when the press comes (else it hears only the
// release); and again while the saver stays, on a loaded machine.
bool keyEnds(const SwaySession& session, ChildProcess& wisps) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    session.run("wtype -s 200 a");
    if (wisps.waitFor(1500)) return wisps.exitCode() == 0;
  }
  return false;
}

class PowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sway.bus.running()) << "no private system bus";
    ASSERT_TRUE(sway.session.running()) << "sway did not start with its shipped config";
  }
  void TearDown() override {
    if (wisps.pid > 0 && !wisps.exited()) {
      wisps.signal(SIGTERM);
      EXPECT_TRUE(wisps.waitFor(5000));
    }
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WISPS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(wisps.start(argv, sway.environment()));
    ASSERT_TRUE(drawing(wisps)) << saidLines(wisps.errors());
  }
  PoweredSway sway;
  ChildProcess wisps;
};

TEST_F(PowerTest, TheWallpaperPausesOnBatteryAndGoesOnAtOnceOnMains) {
  ASSERT_TRUE(sway.bus.startUPower());
  ASSERT_TRUE(sway.bus.setDisplayDevice(true, kDischarging, 60, kNoWarning));
  start({"--wallpaper"});
  std::vector<pid_t> family;
  ASSERT_TRUE(eventually(3000, [&] { return (family = familyOf(wisps.pid)).size() == 2; }));
  double mains = familyCpuOver(family, 3000);
  ASSERT_TRUE(sway.bus.setOnBattery(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  uint32_t pausedFrom = protocolClockMs();
  double battery = familyCpuOver(family, 3000);
  int batteryFrames = framesSince(wisps.errors(), pausedFrom, nullptr);
  uint32_t signalled = protocolClockMs();
  ASSERT_TRUE(sway.bus.setOnBattery(false));
  int resumeMs = msToNextFrame(wisps, signalled);
  double mainsAgain = familyCpuOver(family, 3000);
  std::printf("[ power ] wallpaper CPU per 3 s: mains %.3f s, battery %.3f s (%.2f %%, %d frames), "
              "mains again %.3f s; first frame %d ms after the mains came back\n",
              mains, battery, 100 * battery / mains, batteryFrames, mainsAgain, resumeMs);
  EXPECT_GT(mains, 0.05) << "the wallpaper hardly drew on mains";
  EXPECT_EQ(batteryFrames, 0);
  EXPECT_LE(battery, kPausedShare * mains);
  EXPECT_GE(resumeMs, 0) << "no frame once the mains came back";
  EXPECT_LE(resumeMs, kResumeMs);
  EXPECT_GT(mainsAgain, 0.5 * mains);
  EXPECT_EQ(saidLines(wisps.errors()), "");
}

// One -s saver through the rows in turn, each heard from a signal; back
// on mains it draws again.
TEST_F(PowerTest, TheSaverFollowsEachRowOfTheTable) {
  ASSERT_TRUE(sway.bus.startUPower());
  ASSERT_TRUE(sway.bus.startProfiles("balanced"));
  start({"-s"});
  struct Row {
    const char* name;
    std::function<bool()> set;
    double low, high;  // frames a second
  };
  const PowerBus& bus = sway.bus;
  const Row rows[] = {
      {"mains, balanced", [&] { return true; }, 38, 55},
      {"power-saver", [&] { return bus.setProfile("power-saver"); }, 20, 27.5},
      {"performance", [&] { return bus.setProfile("performance"); }, 38, 55},
      // Held at a charge limit, low, the mains in: as on mains.
      {"charge limit",
       [&] { return bus.setDisplayDevice(true, kPendingDischarge, 5, kLowWarning); }, 38, 55},
      {"battery",
       [&] { return bus.setDisplayDevice(true, kDischarging, 60, kNoWarning) && bus.setOnBattery(true); },
       20, 27.5},
      {"battery, warning low",
       [&] { return bus.setDisplayDevice(true, kDischarging, 30, kLowWarning); }, 0, 0},
      {"battery at 8 %", [&] { return bus.setDisplayDevice(true, kDischarging, 8, kNoWarning); }, 0,
       0},
      {"battery at 50 %", [&] { return bus.setDisplayDevice(true, kDischarging, 50, kNoWarning); },
       20, 27.5},
      {"mains", [&] { return bus.setOnBattery(false); }, 38, 55},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(row.set()) << row.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    double rate = frameRate(wisps, 2000);
    std::printf("[ power ] -s, %s: %.1f frames a second\n", row.name, rate);
    EXPECT_GE(rate, row.low) << row.name;
    EXPECT_LE(rate, row.high) << row.name;
  }
  // Paused at a low charge, input still ends it.
  ASSERT_TRUE(bus.setOnBattery(true) && bus.setDisplayDevice(true, kDischarging, 5, kLowWarning));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_EQ(frameRate(wisps, 1000), 0);
  EXPECT_TRUE(keyEnds(sway.session, wisps)) << "a key did not end the paused saver";
  if (!wisps.exited()) {
    std::istringstream lines(wisps.errors());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    for (size_t i = all.size() > 60 ? all.size() - 60 : 0; i < all.size(); ++i)
      std::printf("the paused saver's log: %s\n", all[i].c_str());
  }
}

// UPower not there at the start, then there on battery, gone, back on
// mains with no battery, and a battery that appears then.
TEST_F(PowerTest, UPowerComingAndGoingIsFollowed) {
  start({"--wallpaper"});
  ASSERT_TRUE(sway.bus.startUPower("{\"OnBattery\": true}"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(frameRate(wisps, 1500), 0) << "UPower appeared on battery: not paused";
  uint32_t gone = protocolClockMs();
  ASSERT_TRUE(sway.bus.stopUPower());
  int afterGone = msToNextFrame(wisps, gone);
  EXPECT_GE(afterGone, 0) << "UPower went: no frame";
  EXPECT_LE(afterGone, kResumeMs + 500);
  ASSERT_TRUE(sway.bus.startUPower("{\"OnBattery\": false}"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(frameRate(wisps, 1000), 20) << "UPower back on mains: paused";
  ASSERT_EQ(sway.bus.call("org.freedesktop.UPower /org/freedesktop/UPower "
                          "org.freedesktop.DBus.Mock.AddDischargingBattery mock_BAT Battery 40.0 "
                          "3600"),
            0);
  ASSERT_TRUE(sway.bus.setDisplayDevice(true, kDischarging, 40, kNoWarning));
  ASSERT_TRUE(sway.bus.setOnBattery(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(frameRate(wisps, 1500), 0) << "a battery appeared, on battery: not paused";
  EXPECT_EQ(saidLines(wisps.errors()), "");
}

TEST_F(PowerTest, WithoutASystemBusItDrawsAsOnMainsSilently) {
  std::vector<std::string> environment = sway.environment();
  for (std::string& setting : environment)
    if (setting.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0)
      setting = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + sway.bus.dir + "/no_such_socket";
  ASSERT_TRUE(wisps.start({WISPS_BINARY, "--wallpaper"}, environment));
  ASSERT_TRUE(drawing(wisps)) << saidLines(wisps.errors());
  EXPECT_GT(frameRate(wisps, 1000), 38);
  EXPECT_EQ(saidLines(wisps.errors()), "");
}

TEST_F(PowerTest, OnBatteryRunKeepsDrawingAndPausePausesTheSaverToo) {
  ASSERT_TRUE(sway.bus.startUPower("{\"OnBattery\": true}"));
  ASSERT_TRUE(sway.bus.setDisplayDevice(true, kDischarging, 60, kNoWarning));
  start({"--wallpaper", "--on-battery", "run"});
  EXPECT_GT(frameRate(wisps, 1500), 38) << "--on-battery run: the wallpaper slowed or paused";
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(5000));
  // Started paused: its first frame shows, then nothing, and a key ends it.
  uint32_t started = protocolClockMs();
  ASSERT_TRUE(wisps.start({WISPS_BINARY, "-s", "--on-battery", "pause"}, sway.environment()));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return framesSince(wisps.errors(), started, nullptr) > 0; }))
      << "started on battery, -s showed no first frame";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(frameRate(wisps, 1500), 0) << "--on-battery pause: -s drew on battery";
  EXPECT_TRUE(keyEnds(sway.session, wisps)) << "a key did not end -s started paused: "
                                           << saidLines(wisps.errors());
}

TEST_F(PowerTest, BadValuesGetOneLineAndStatusTwo) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--wallpaper", "--fps", "0"},
                                             {"-s", "--on-battery", "never"},
                                             {"--headless", "--fps", "10"}}) {
    ChildProcess bad;
    std::vector<std::string> argv = {WISPS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(bad.start(argv, sway.environment(false)));
    ASSERT_TRUE(bad.waitFor(5000));
    EXPECT_EQ(bad.exitCode(), 2) << args[1];
    std::string said = bad.errors();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

TEST_F(PowerTest, TenFramesASecondWhenAsked) {
  start({"--wallpaper", "--fps", "10"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  double rate = frameRate(wisps, 4000);
  std::printf("[ power ] --wallpaper --fps 10: %.2f frames a second\n", rate);
  EXPECT_GE(rate, 9.0);
  EXPECT_LE(rate, 11.0);
}

// No polling: a wallpaper paused on battery sleeps in one poll.
TEST_F(PowerTest, APausedWallpaperWaitsWithoutWakingUp) {
  ASSERT_TRUE(sway.bus.startUPower());
  start({"--wallpaper"});
  std::vector<pid_t> family;
  ASSERT_TRUE(eventually(3000, [&] { return (family = familyOf(wisps.pid)).size() == 2; }));
  ASSERT_TRUE(sway.bus.setOnBattery(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  expectWaitingCostsNothing(family[1]);
}


// What the wallpaper costs in each power state and at each cap, at
// 1280x720, as ratios to mains at the default rate from one run (the
// figures in docs/costs.md). The rate goes with the cost: a paused one costs
// next to nothing, half rate about half.
TEST(PowerCosts, TheWallpaperCostsFollowTheRate) {
  const int kMeasureMs = 5000;
  PowerBus bus;
  ASSERT_TRUE(bus.running());
  SwaySession session{ShippedSway{{"output HEADLESS-1 resolution 1280x720"}, ""}};
  ASSERT_TRUE(session.running());
  ASSERT_TRUE(bus.startUPower());
  ASSERT_TRUE(bus.startProfiles("balanced"));
  std::vector<std::string> environment = session.environment();
  environment.insert(environment.end(), {"DISPLAY=", bus.environment()});
  auto measured = [&](const std::vector<std::string>& args, const std::function<bool()>& set) {
    ChildProcess wisps;
    std::vector<std::string> argv = {WISPS_BINARY, "--wallpaper"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<pid_t> family;
    if (!wisps.start(argv, environment) ||
        !eventually(5000, [&] { return (family = familyOf(wisps.pid)).size() == 2; }))
      return -1.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!set()) return -1.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double cpu = familyCpuOver(family, kMeasureMs);
    wisps.signal(SIGTERM);
    wisps.waitFor(5000);
    return cpu;
  };
  auto asIs = [] { return true; };
  double mains = measured({}, asIs);
  double saver = measured({}, [&] { return bus.setProfile("power-saver"); });
  bus.setProfile("balanced");
  double battery = measured({}, [&] { return bus.setOnBattery(true); });
  bus.setOnBattery(false);
  double fps10 = measured({"--fps", "10"}, asIs);
  double fps25 = measured({"--fps", "25"}, asIs);
  double fps50 = measured({"--fps", "50"}, asIs);
  std::printf("[ power costs ] --wallpaper at 1280x720, CPU per %d s (both processes): mains "
              "%.2f s, power-saver %.2f s (%.2f), battery %.3f s (%.3f), --fps 10 %.2f s (%.2f), "
              "--fps 25 %.2f s (%.2f), --fps 50 %.2f s (%.2f)\n",
              kMeasureMs / 1000, mains, saver, saver / mains, battery, battery / mains, fps10,
              fps10 / mains, fps25, fps25 / mains, fps50, fps50 / mains);
  ASSERT_GT(mains, 0.1);
  EXPECT_LE(battery, kPausedShare * mains);
  EXPECT_LT(fps10, fps25);
  EXPECT_LT(fps25, 0.8 * fps50);
  EXPECT_LT(saver, 0.8 * mains);
}

}  // namespace
