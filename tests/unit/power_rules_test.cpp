// The power rules table, row by row, for the wallpaper and the saver, with
// each --on-battery choice, and what counts as a low charge.
#include "platform/non_windows/frame_pace.h"
#include "platform/non_windows/power_rules.h"

#include <gtest/gtest.h>

namespace {

// UPower's states: charging, discharging; 5 and 6 are a charge limit's.
const uint32_t kCharging = 1, kDischarging = 2;
const uint32_t kNoWarning = 1, kCritical = 4;

// The baseline state, at 80 % with no warning. Rows that need another mains case copy it and
// change single fields, so a changed verdict comes from those fields alone.
PowerState mains() { return PowerState{false, true, kCharging, 80.0, kNoWarning, false}; }
// Charge and warning vary separately because either one alone can hide the saver: 10 % with no
// warning does, and so does 40 % with a low warning.
PowerState battery(double percent, uint32_t warning) {
  return PowerState{true, true, kDischarging, percent, warning, false};
}

// Under Rules, battery power hides the wallpaper at any charge but only slows the saver until the
// charge is low. Run lifts the battery rules even at 5 % and critical, yet power-saver still slows
// both.
TEST(PowerRules, EachRowOfTheTable) {
  PowerState saver = mains();
  saver.powerSaver = true;
  PowerState heldAtLimit = mains();
  heldAtLimit.deviceState = kPendingDischargeState;
  heldAtLimit.percentage = 5.0;  // low, but the mains are in
  // Copied after the 5 % is set, so this state has both signs of a low charge at once and must
  // still neither hide nor slow anything.
  PowerState notCharging = heldAtLimit;
  notCharging.deviceState = kPendingChargeState;
  notCharging.warningLevel = kLowWarningLevel;
  PowerState noBattery{false, false, 0, 0.0, 0, false};  // what a desktop without one says
  PowerState batteryPowerSaver = battery(50.0, kNoWarning);
  batteryPowerSaver.powerSaver = true;
  const struct {
    const char* row;
    PowerState state;
    BatteryPolicy policy;
    // Where hidden is true, the slowed value beside it is never compared.
    PauseReport wallpaper, saver;  // {hidden, slowed}
  } rows[] = {
      {"mains", mains(), BatteryPolicy::Rules, {false, false}, {false, false}},
      {"no battery", noBattery, BatteryPolicy::Rules, {false, false}, {false, false}},
      {"power-saver", saver, BatteryPolicy::Rules, {false, true}, {false, true}},
      {"battery", battery(50.0, kNoWarning), BatteryPolicy::Rules, {true, true}, {false, true}},
      {"battery, power-saver", batteryPowerSaver, BatteryPolicy::Rules, {true, true},
       {false, true}},
      {"battery at 10 %", battery(10.0, kNoWarning), BatteryPolicy::Rules, {true, true},
       {true, true}},
      {"battery at 11 %", battery(11.0, kNoWarning), BatteryPolicy::Rules, {true, true},
       {false, true}},
      {"battery, warning low", battery(40.0, kLowWarningLevel), BatteryPolicy::Rules,
       {true, true}, {true, true}},
      {"battery, warning critical", battery(40.0, kCritical), BatteryPolicy::Rules, {true, true},
       {true, true}},
      {"charge limit, pending discharge", heldAtLimit, BatteryPolicy::Rules, {false, false},
       {false, false}},
      {"charge limit, pending charge", notCharging, BatteryPolicy::Rules, {false, false},
       {false, false}},
      {"battery, run", battery(5.0, kCritical), BatteryPolicy::Run, {false, false},
       {false, false}},
      {"power-saver, run", saver, BatteryPolicy::Run, {false, true}, {false, true}},
      {"battery, pause", battery(50.0, kNoWarning), BatteryPolicy::Pause, {true, true},
       {true, true}},
      {"mains, pause", mains(), BatteryPolicy::Pause, {false, false}, {false, false}},
  };
  for (const auto& r : rows) {
    // The second argument picks the column: true for the wallpaper, false for the saver.
    PauseReport wallpaper = powerRule(r.state, true, r.policy);
    PauseReport saverReport = powerRule(r.state, false, r.policy);
    EXPECT_EQ(wallpaper.hidden, r.wallpaper.hidden) << r.row;
    EXPECT_EQ(saverReport.hidden, r.saver.hidden) << r.row;
    // Slowed only matters while drawing.
    if (!r.wallpaper.hidden) {
      EXPECT_EQ(wallpaper.slowed, r.wallpaper.slowed) << r.row;
    }
    if (!r.saver.hidden) {
      EXPECT_EQ(saverReport.slowed, r.saver.slowed) << r.row;
    }
  }
}

// A cap of 0 gives the default 20 ms; any other is 1000 / fps rounded up to a whole millisecond,
// so 144 (6.94) gives 7 and 3 (333.3) gives 334.
TEST(PowerRules, TheCapGivesThePeriodAndHalfRateDoublesIt) {
  const struct {
    unsigned fps, periodMs;
  } cases[] = {{0, 20}, {50, 20}, {25, 40}, {10, 100}, {1, 1000}, {240, 5}, {144, 7}, {3, 334}, {60, 17}};
  for (const auto& c : cases) EXPECT_EQ(pacePeriodMs(FramePace{c.fps, {}}), c.periodMs) << c.fps;
  // A cap, never more frames than asked for, and never far fewer.
  for (unsigned fps = 1; fps <= 240; ++fps) {
    unsigned period = pacePeriodMs(FramePace{fps, {}});
    EXPECT_LE(1000.0 / period, fps) << fps;
    // One millisecond less would already exceed the cap: at 60, 17 ms gives 58.8 frames a second
    // and 16 ms gives 62.5. The period is at least 5 here, so the divisor stays above zero.
    EXPECT_GT(1000.0 / (period - 1), fps) << fps;
  }
  // The second field holds the reasons to slow down, and one set there turns 20 ms into 40. A
  // reason in the first field leaves the period as it was.
  SaverVisibility slowed{0, kHiddenPower};
  EXPECT_EQ(framePeriodMs(slowed, 20), 40u);
  EXPECT_EQ(framePeriodMs(SaverVisibility{kHiddenCovered, 0}, 20), 20u);
}

}  // namespace
