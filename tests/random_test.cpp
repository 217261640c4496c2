// The generator's sequence, its 15-bit range and the two shapes drawn from it.
#include "base/random.h"

#include <gtest/gtest.h>

TEST(Rand15, UnseededSequenceStartsFromStateOne) {
  // State 1 stepped by x 214013 + 2531011, bits 16..30.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  // No seed is set here, so the state must still be 1 when the test begins.
  for (int value : expected) EXPECT_EQ(rand15(), value);
}

TEST(Rand15, SeedIsStoredUnchangedAndWrapsModulo2To32) {
  seedRand15(0xffffffffu);
  EXPECT_EQ(rand15State(), 0xffffffffu);
  int draw = rand15();
  // 0xffffffff acts as -1 modulo 2^32, so the next state is 2531011 - 214013 = 2316998 and the
  // draw is 35.
  uint32_t next = 0xffffffffu * 214013u + 2531011u;
  EXPECT_EQ(rand15State(), next);
  EXPECT_EQ(draw, static_cast<int>((next >> 16) & 0x7fff));
}

TEST(Rand15, StaysWithin15BitsAndReachesBothEnds) {
  seedRand15(12345);
  int lowest = 32767, highest = 0;
  // About 12 draws for each of the 32768 values; the fixed seed makes the outcome repeatable.
  for (int i = 0; i < 400000; ++i) {
    int r = rand15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
}

TEST(UniformRandom, OneDrawScaledInDoublePrecision) {
  seedRand15(7);
  int r = rand15();
  seedRand15(7);
  // A draw of 0 maps to -100 and 32767 to 100, so both ends can occur.
  EXPECT_EQ(uniformRandom(-100, 100), r * 200.0 / 32767 - 100);
  seedRand15(7);
  EXPECT_EQ(uniformRandom(0, 300), r * 300.0 / 32767);
}

TEST(CentredRandom, ThreeDrawsInOrderClusteredRoundZero) {
  seedRand15(99);
  double r1 = rand15(), r2 = rand15(), r3 = rand15();
  uint32_t after = rand15State();
  seedRand15(99);
  // 49150.5 is half of 3 x 32767: three zero draws give +0.15, three highest draws -0.15.
  EXPECT_EQ(centredRandom(0.15), 0.15 * (1 - (r1 + r2 + r3) / 49150.5));
  EXPECT_EQ(rand15State(), after);

  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = centredRandom(2.0);
    ASSERT_GE(v, -2.0);
    ASSERT_LE(v, 2.0);
    sum += v;
  }
  // The mean's standard error is near 0.005, so 0.05 leaves a wide margin.
  EXPECT_NEAR(sum / 20000, 0.0, 0.05);
}
