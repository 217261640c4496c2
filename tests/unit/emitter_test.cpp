// Emitter paths and the colour modes.
#include "sim/emitter.h"

#include "base/random.h"
#include "sim/swirl.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The starting position and colour are values none of the tests expect, so a field that
// updateEmitter left unwritten would fail the checks.
Emitter placed(int mode, int phase, double time, double offset) {
  Swirl swirl;
  swirl.colourMode = static_cast<ColourMode>(mode);
  swirl.time = time;
  swirl.timeOffset = offset;
  Emitter emitter{{1, 2, 3}, phase, {9, 9, 9}};
  updateEmitter(&swirl, &emitter);
  return emitter;
}

}  // namespace

TEST(Emitter, AtPhaseAndTimeZero) {
  struct Case {
    int mode;
    float red, green, blue;
  };
  const Case cases[] = {
      {0, 0.3125f, 0.0859375f, 0.1484375f},
      {10, 0.28125f, 0.21875f, 0.28125f},
      {11, 0.15625f, 0.09375f, 0.15625f},
      {12, 0.09375f, 0.03125f, 0.09375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Emitter e = placed(c.mode, 0, 0, 0);
    EXPECT_NEAR(e.colour[0], c.red, 1e-6);
    EXPECT_NEAR(e.colour[1], c.green, 1e-6);
    EXPECT_NEAR(e.colour[2], c.blue, 1e-6);
    // The position is the same for all four modes: the mode picks the colour and has no part in
    // the path.
    EXPECT_NEAR(e.position[0], 2500, 1e-3);
    EXPECT_NEAR(e.position[1], 0, 1e-3);
    EXPECT_NEAR(e.position[2], 3000, 1e-3);
  }
}

TEST(Emitter, BlueAndFastCycleAgreeAtPhase138) {
  // Time 100 plus offset 50 gives the colour clock of 150 s.
  Emitter blue = placed(2, 138, 100, 50);
  EXPECT_NEAR(blue.colour[0], 0.0461, 1e-4);
  EXPECT_NEAR(blue.colour[1], 0.1365, 1e-4);
  EXPECT_NEAR(blue.colour[2], 0.1902, 1e-4);
  EXPECT_NEAR(blue.position[0], -379.26, 0.006);
  EXPECT_NEAR(blue.position[1], -981.11, 0.006);
  EXPECT_NEAR(blue.position[2], 2725.91, 0.006);
  // Mode 8 at a colour clock of 150 s is a whole number of periods plus a third.
  Emitter cycle = placed(8, 138, 100, 50);
  // With mode 8's period of 4.5 s, 150 is 33 periods (148.5 s) and 1.5 s more. Colours get a small
  // tolerance for the cycle's arithmetic, while positions must match exactly.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(cycle.colour[c], blue.colour[c], 2e-6);
    EXPECT_EQ(cycle.position[c], blue.position[c]);
  }
}

TEST(ColourMode, FixedModesDoNotChangeAndCyclesRepeat) {
  float a[3], b[3];
  for (int mode : {0, 1, 2, 3, 4, 5, 10, 11, 12, -1, -4}) {
    SCOPED_TRACE(mode);
    // The clock and the argument after it both change between the two calls, so a fixed mode that
    // used either would differ.
    colourModeBase(static_cast<ColourMode>(mode), 10, 3, a);
    colourModeBase(static_cast<ColourMode>(mode), 9999, 120, b);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a[c], b[c]);
  }
  // Seconds per cycle for modes 6 to 9, indexed by mode - 6, so mode 7 repeats every 20 s.
  const double periods[] = {120, 20, 4.5, 1.5};
  for (int mode = 6; mode <= 9; ++mode) {
    SCOPED_TRACE(mode);
    double period = periods[mode - 6];
    colourModeBase(static_cast<ColourMode>(mode), 40, 2, a);
    colourModeBase(static_cast<ColourMode>(mode), 40 + period, 2, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-4);
    // Half a period on, the colour must have moved; without this a constant colour would pass the
    // repeat check above.
    colourModeBase(static_cast<ColourMode>(mode), 40 + period / 2, 2, b);
    EXPECT_GT(std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]), 0.05);
  }
}

TEST(ColourMode, HighModesActAsSevenAndNegativesAsFixedHues) {
  float seven[3], high[3], minusOne[3], five[3];
  for (double t : {0.0, 17.3, 401.9}) {
    colourModeBase(static_cast<ColourMode>(7), t, 1.5, seven);
    // 13 is the first number past the modes with a colour of their own, and 99 is far beyond it.
    colourModeBase(static_cast<ColourMode>(13), t, 1.5, high);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(seven[c], high[c]);
    colourModeBase(static_cast<ColourMode>(99), t, 1.5, high);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(seven[c], high[c]);
  }
  colourModeBase(static_cast<ColourMode>(-1), 0, 0, minusOne);
  colourModeBase(static_cast<ColourMode>(5), 0, 0, five);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(minusOne[c], five[c], 1e-6);
  const float expectedBlue[3] = {0.0546875f, 0.0546875f, 0.21875f};
  // The array is reused here for mode 2, so expectedBlue has nothing to do with mode 5.
  colourModeBase(static_cast<ColourMode>(2), 0, 0, five);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(five[c], expectedBlue[c], 1e-6);
}

TEST(Emitter, InitDrawsThreeAndUpdateNone) {
  seedRand15(8);
  // The first draw after this seed, taken by hand, must be the one initEmitter uses for x.
  double x = uniformRandom(-100, 100);
  seedRand15(8);
  Emitter e;
  initEmitter(&e);
  EXPECT_EQ(e.position[0], static_cast<float>(x));
  uint32_t after = rand15State();
  seedRand15(8);
  // Three draws from the same seed reach the same generator state, so initEmitter made exactly
  // three.
  for (int i = 0; i < 3; ++i) rand15();
  EXPECT_EQ(rand15State(), after);
  placed(8, 500, 12, 3);
  EXPECT_EQ(rand15State(), after);
}

TEST(Emitter, StaysWithinItsBoundOfTheCentre) {
  seedRand15(5);
  for (int i = 0; i < 3000; ++i) {
    Emitter e = placed(2, static_cast<int>(uniformRandom(0, 9000)), uniformRandom(0, 1e5), 0);
    // The centre is (0, 0, 2000). At phase and time zero the emitter is at (2500, 0, 3000), a
    // distance of about 2692.6, well inside the bound.
    double dz = e.position[2] - 2000.0;
    double d = std::sqrt(double(e.position[0]) * e.position[0] +
                         double(e.position[1]) * e.position[1] + dz * dz);
    ASSERT_LE(d, 3674.24);
  }
}
