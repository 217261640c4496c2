// The attractor's closed-form path and its five starting draws.
#include "sim/attractor.h"

#include "base/random.h"
#include "sim/plane_turns.h"
#include "sim/swirl.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Runs updateAttractor once against a swirl of which only the time is set, and returns the moved
// attractor. The default start lies far off the path, so a coordinate the update failed to write
// would stay at 1e9 or 7 and fail the checks.
Attractor placed(float speed, float phase, double time, const float (&from)[3] = {-1e9f, 1e9f, 7}) {
  Swirl swirl;
  swirl.time = time;
  Attractor attractor{{from[0], from[1], from[2]}, phase, speed};
  updateAttractor(&swirl, &attractor);
  return attractor;
}

// The centre is (0, 0, 2000). The squares are summed in double so that rounding here does not blur
// the comparison with the bound.
double distanceFromCentre(const float p[3]) {
  return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + (p[2] - 2000.0) * (p[2] - 2000.0));
}

}  // namespace

// Widening a float to double is exact and the literal is the float's full decimal expansion, so
// even a neighbouring single fails.
TEST(Attractor, PathRateIsTheSingleNearestTo3PiOver2048) {
  EXPECT_EQ(static_cast<double>(kPathRate), 0.00460194237530231475830078125);
}

TEST(Attractor, KnownPointsOfThePath) {
  struct Case {
    float speed, phase;
    double time;
    float x, y, z;
    float tolerance;
  };
  // The last two rows differ only in speed. Their points are written to two decimals, which alone
  // can be 0.005 off, hence the wider tolerance.
  const Case cases[] = {
      {0.7f, 0, 0, 312.5f, 0, 2250, 1e-3f},
      {0.0f, 0, 12345.6, 312.5f, 0, 2250, 1e-3f},  // at rest, wherever the clock is
      {1.0f, 5, 100, 49.78f, -159.63f, 1894.82f, 0.006f},
      {2.0f, 5, 100, -281.41f, -64.37f, 1906.40f, 0.006f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Attractor a = placed(c.speed, c.phase, c.time);
    EXPECT_NEAR(a.position[0], c.x, c.tolerance);
    EXPECT_NEAR(a.position[1], c.y, c.tolerance);
    EXPECT_NEAR(a.position[2], c.z, c.tolerance);
  }
}

TEST(Attractor, UpdateDependsOnTimeAloneAndDrawsNothing) {
  seedRand15(3);
  Attractor a = placed(0.8f, 3.3f, 777.7);
  // From other previous positions: on the path, far off it, and not a number.
  const float nan = std::nanf("");
  // A result that blended in the old position would shift for the near and far starts, and would
  // turn into NaN, which equals nothing, for the last.
  const float previous[][3] = {{a.position[0] + 40, a.position[1] - 40, a.position[2]},
                               {0, 0, 0},
                               {nan, nan, nan}};
  for (const auto& from : previous) {
    Attractor b = placed(0.8f, 3.3f, 777.7, from);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(a.position[axis], b.position[axis]) << axis;
  }
  // Any draw would have moved the generator on from its seed.
  EXPECT_EQ(rand15State(), 3u);
}

TEST(Attractor, StaysWithinItsBoundOfTheCentre) {
  seedRand15(11);
  for (int i = 0; i < 5000; ++i) {
    float speed = static_cast<float>(uniformRandom(0, 3));
    float phase = static_cast<float>(uniformRandom(0, 10));
    Attractor a = placed(speed, phase, uniformRandom(0, 100000));
    ASSERT_LE(distanceFromCentre(a.position), 507.75);
  }
}

TEST(Attractor, InitMakesFiveDrawsInOrder) {
  // The expected values come from replaying the same seed. Each declarator is evaluated before the
  // next, so the draws run x, y, z, speed, phase.
  seedRand15(21);
  double x = uniformRandom(-10000, 10000), y = uniformRandom(-10000, 10000);
  double z = uniformRandom(-10000, 10000), speed = uniformRandom(0.4, 0.9);
  double phase = uniformRandom(0, 10);
  uint32_t after = rand15State();
  seedRand15(21);
  Attractor a;
  initAttractor(&a);
  // An equal state proves the number of draws; the fields below prove their order and ranges.
  EXPECT_EQ(rand15State(), after);
  EXPECT_EQ(a.position[0], static_cast<float>(x));
  EXPECT_EQ(a.position[1], static_cast<float>(y));
  EXPECT_EQ(a.position[2], static_cast<float>(z));
  EXPECT_EQ(a.speed, static_cast<float>(speed));
  EXPECT_EQ(a.phase, static_cast<float>(phase));
}
