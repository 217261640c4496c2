// The generator's sequence, its 15-bit range and the two shapes drawn from it.
// The tables hold known values, printed once (%.17g, which reads back as the
// same double) from base/random.cpp as it stood at commit eaeb8ce: any change
// of the sequence or of its scaling shows.
#include "base/random.h"

#include <gtest/gtest.h>
#include <vector>

TEST(Rand15, UnseededSequenceStartsFromStateOne) {
  // State 1 stepped by x 214013 + 2531011, bits 16..30.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int value : expected) EXPECT_EQ(rand15(), value);
}

TEST(Rand15, SeedIsStoredUnchangedAndTheSequenceFollowsIt) {
  struct Case {
    uint32_t seed;
    std::vector<int> draws;
    uint32_t stateAfter;
  };
  const Case cases[] = {
      {0xffffffffu, {35}, 0x00235ac6u},  // the step wraps modulo 2^32
      {0u, {38}, 0x00269ec3u},
      {2026u, {6654, 26038, 5409, 28694, 199, 4728}, 0x92780eb8u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    seedRand15(c.seed);
    EXPECT_EQ(rand15State(), c.seed);
    for (int value : c.draws) EXPECT_EQ(rand15(), value);
    EXPECT_EQ(rand15State(), c.stateAfter);
  }
}

TEST(Rand15, StaysWithin15BitsAndReachesBothEnds) {
  seedRand15(12345);
  int lowest = 32767, highest = 0;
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

TEST(UniformRandom, OneDrawScaledInDoublePrecisionEndsIncluded) {
  struct Case {
    uint32_t seed;
    double lo, hi;
    double value;
    uint32_t stateAfter;  // one draw
  };
  const Case cases[] = {
      {2026u, -10000, 10000, -5938.5967589342936, 0x19feaf05u},
      {2026u, -100, 100, -59.38596758934294, 0x19feaf05u},
      {2654435769u, 0.4, 0.9, 0.70860316782128363, 0x4f005598u},
      {2654435769u, 0, 300, 185.16190069277016, 0x4f005598u},
      {123456789u, 0, 10, 4.0464491714224673, 0xb3cbcb84u},
      // Dividing the draw first would change the last bit of these.
      {1005u, -10000, 10000, -7973.5709707937867, 0x0cf886fcu},
      {1004u, 0, 10, 1.012298959318827, 0x0cf542ffu},
      {1008u, -100, 100, -79.674672688985865, 0x0d0252f3u},
      {1000u, 0, 300, 30.249946592608417, 0x0ce8330bu},
      // Seed 20057 draws 0 and seed 30091 draws 32767: the ends themselves.
      {20057u, 0.4, 0.9, 0.40000000000000002, 0x000057b8u},
      {30091u, 0.4, 0.9, 0.90000000000000002, 0x7fff2a22u},
      {20057u, -100, 100, -100, 0x000057b8u},
      {30091u, -100, 100, 100, 0x7fff2a22u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seed << " " << c.lo << ".." << c.hi);
    seedRand15(c.seed);
    EXPECT_EQ(uniformRandom(c.lo, c.hi), c.value);
    EXPECT_EQ(rand15State(), c.stateAfter);
  }
}

TEST(CentredRandom, ThreeDrawsClusteredRoundZero) {
  struct Case {
    uint32_t seed;
    double scale;
    double value;
    uint32_t stateAfter;  // three draws
  };
  const Case cases[] = {
      {2026u, 0.15, 0.0337214270455031, 0x1521bda7u},
      {2026u, 2, 0.44961902727337466, 0x1521bda7u},
      {2654435769u, 0.15, 0.028728598895229961, 0xa19050d2u},
      {2654435769u, 2, 0.38304798526973283, 0xa19050d2u},
      {123456789u, 0.15, -0.014140751365703296, 0xb4ef561eu},
      {123456789u, 2, -0.18854335154271062, 0xb4ef561eu},
      {20057u, 0.15, 0.11130558183538317, 0x12ed63f2u},
      {20057u, 2, 1.4840744244717756, 0x12ed63f2u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seed << " x " << c.scale);
    seedRand15(c.seed);
    EXPECT_EQ(centredRandom(c.scale), c.value);
    EXPECT_EQ(rand15State(), c.stateAfter);
  }

  seedRand15(99);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = centredRandom(2.0);
    ASSERT_GE(v, -2.0);
    ASSERT_LE(v, 2.0);
    sum += v;
  }
  EXPECT_NEAR(sum / 20000, 0.0, 0.05);
}
