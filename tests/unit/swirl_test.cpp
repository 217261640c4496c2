// Swirl creation, its random draws, the clock and drag of a step, teardown.
#include "shell/swirl_step.h"
#include "sim/swirl.h"

#include "platform/common/virtual_clock.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "base/random.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "shell/scene.h"
#include "sim/puff_store.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A swirl built at the saver's elapsed time now.
Swirl* createSwirlNow(int emitterCount, ColourMode colourMode, float puffGrowthRate,
                      float attractorSpeed, double brightness) {
  return createSwirl(emitterCount, colourMode, puffGrowthRate, attractorSpeed, brightness);
}

// Each test starts with startTime at 1000 s and the clock at 1000000 ms, so a later clock of
// 1000500 means 0.5 s elapsed.
struct SwirlTest : ::testing::Test {
  void SetUp() override {
    startTime = 1000.0;
    setVirtualClock(1000000);  // elapsedSeconds() == 0
  }
};

}  // namespace

TEST_F(SwirlTest, CreationDrawsInItsFixedOrderAndBuildsAll64Emitters) {
  seedRand15(555);
  // Takes the first draw of the seed, then reseeds so that createSwirl repeats it; this holds only
  // while timeOffset is drawn first.
  double offset = uniformRandom(0, 300);
  seedRand15(555);
  Swirl* swirl = createSwirlNow(1, kColourBlue, 100.0f, 2.0f, 2.0);
  ASSERT_NE(swirl, nullptr);
  // timeOffset 1, puff store 3, attractor 5, 64 emitters x 3.
  EXPECT_EQ(rand15State(), stateAfterDraws(555, 1 + 3 + 5 + 64 * 3));
  EXPECT_EQ(swirl->timeOffset, offset);
  EXPECT_EQ(swirl->time, offset);
  // With previousTime still 0, the initial step spans the whole starting time.
  EXPECT_EQ(swirl->timeStep, swirl->time);
  EXPECT_EQ(swirl->previousTime, 0.0);
  EXPECT_EQ(swirl->frameCount, 0);
  EXPECT_EQ(swirl->attractor->speed, 2.0f);
  EXPECT_EQ(swirl->next, nullptr);
  // Phases lie about 138.46 apart and are cut to whole numbers: the fourth, 553.8, is kept as 553.
  const int phases[] = {138, 276, 415, 553, 692};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(swirl->emitters[i]->phase, phases[i]);
  EXPECT_EQ(swirl->emitters[63]->phase, 8861);
  // Every emitter was placed on its path, not left at its random start.
  Emitter reference;
  reference.phase = 8861;
  updateEmitter(swirl, &reference);
  EXPECT_EQ(swirl->emitters[63]->position[2], reference.position[2]);
  for (const PuffBatch& batch : swirl->puffs->batches)
    for (int j = 0; j < kPuffSlots; ++j) ASSERT_EQ(batch.dead[j], 1);
  // destroySwirl leaves the record itself, so releaseRecord must follow, and in this order; the
  // live count reaches zero only after both.
  destroySwirl(swirl);
  releaseRecord(swirl);
  EXPECT_EQ(liveAllocationCount(), 0);
}

TEST_F(SwirlTest, StepAdvancesClockDragAndOnlyActiveEmitters) {
  TestSurface surface(32, 32);
  SceneState scene{surface.deviceContext, surface.renderContext, 32, 32, nullptr};
  seedRand15(9);
  Swirl* swirl = createSwirlNow(1, kColourBlue, 100.0f, 2.0f, 2.0);
  // One active emitter was asked for, so emitter 1 exists but must stay where creation put it.
  float inactiveBefore = swirl->emitters[1]->position[0];
  double created = swirl->time;

  struct Step {
    uint64_t clockMs;
    double timeStep;
    float drag;
  };
  // Drag is 0.9965 to the power timeStep * 85: 0.02 s gives an exponent of 1.7 and so 0.99406, and
  // no elapsed time gives exactly 1.
  const Step steps[] = {
      {1000500, 0.5, static_cast<float>(std::pow(0.9965, 0.5 * 85.0))},
      {1000520, 0.02, 0.99406f},
      {1000520, 0.0, 1.0f},
      {1000500, -0.02, static_cast<float>(std::pow(0.9965, -0.02 * 85.0))},
  };
  for (const Step& s : steps) {
    double previous = swirl->time;
    setVirtualClock(s.clockMs);
    stepSwirl(&scene, swirl, 0.0);
    EXPECT_NEAR(swirl->timeStep, s.timeStep, 1e-9);
    EXPECT_EQ(swirl->previousTime, previous);
    EXPECT_NEAR(swirl->drag, s.drag, 1e-5);
  }
  // A clock set back makes the exponent negative, so drag rises above 1 instead of being held
  // there.
  EXPECT_GT(steps[3].drag, 1.0f);
  EXPECT_EQ(swirl->frameCount, 4);
  // The steps add up to 0.5 + 0.02 + 0 - 0.02 = 0.5 s.
  EXPECT_NEAR(swirl->time - created, 0.5, 1e-9);
  EXPECT_EQ(swirl->emitters[1]->position[0], inactiveBefore);
  destroySwirl(swirl);
  releaseRecord(swirl);
}

TEST_F(SwirlTest, AnyFailedAllocationReleasesEverythingOfThatSwirl) {
  // Creation makes 67 allocations even for 3 active emitters. Each is failed in turn, and the run
  // below, armed at 68, succeeds; a new allocation in createSwirl means changing both numbers.
  for (long n = 1; n <= 67; ++n) {
    SCOPED_TRACE(n);
    failAllocationAt(n);
    EXPECT_EQ(createSwirlNow(3, kColourRed, 100.0f, 0.8f, 1.0), nullptr);
    EXPECT_EQ(liveAllocationCount(), 0);
  }
  failAllocationAt(68);
  Swirl* swirl = createSwirlNow(3, kColourRed, 100.0f, 0.8f, 1.0);
  // Zero disarms the failure still pending, which could otherwise hit a later allocation.
  failAllocationAt(0);
  ASSERT_NE(swirl, nullptr);
  destroySwirl(swirl);
  releaseRecord(swirl);
}

TEST_F(SwirlTest, EmitterCountOutsideTheSlotsBuildsNothing) {
  // 0 and 65 sit just outside the accepted range of 1 to 64.
  for (int count : {0, -1, 65})
    EXPECT_EQ(createSwirlNow(count, kColourRed, 100.0f, 1.0f, 1.0), nullptr);
  EXPECT_EQ(liveAllocationCount(), 0);
}
