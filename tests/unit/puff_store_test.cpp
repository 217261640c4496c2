// Emission and motion of puffs: the gate, the cursor ring, the draws, the
// pulls and the retirement by speed.
#include "sim/puff_store.h"

#include "platform/common/virtual_clock.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "base/random.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A swirl whose clock, attractor and emitters the test sets by hand.
struct PuffStoreTest : ::testing::Test {
  Swirl* swirl = nullptr;
  // Borrowed from the swirl, so it must not be released on its own.
  PuffStore* store = nullptr;

  void SetUp() override {
    startTime = 0.0;
    setVirtualClock(0);
    seedRand15(1234);
    swirl = createSwirl(64, kColourBlue, 100.0f, 1.0f, 1.0);
    ASSERT_NE(swirl, nullptr);
    store = swirl->puffs;
    swirl->emitterCount = 1;
    swirl->time = 10.0;
    // Step 0 and drag 1 keep the motion pass from moving or damping puffs, so velocities can be
    // checked as launched or as set.
    swirl->timeStep = 0.0;
    swirl->drag = 1.0f;
    swirl->frameCount = 1;
    placeAttractor(0, 0, 2000);
    // At 1e15 the pull, which falls with the squared distance, is negligible, while the square
    // 1e30 still fits a float.
    for (int k = 0; k < kEmitterSlots; ++k) placeEmitter(k, 0, 1e15f, 2000);
  }
  // destroySwirl frees what the swirl holds but not its own record, which goes last because the
  // call still needs it. The zero count then shows that the store went too.
  void TearDown() override {
    destroySwirl(swirl);
    releaseRecord(swirl);
    EXPECT_EQ(liveAllocationCount(), 0);
  }
  void placeAttractor(float x, float y, float z) {
    float* p = swirl->attractor->position;
    p[0] = x, p[1] = y, p[2] = z;
  }
  void placeEmitter(int k, float x, float y, float z) {
    float* p = swirl->emitters[k]->position;
    p[0] = x, p[1] = y, p[2] = z;
    swirl->emitters[k]->colour[0] = 0.1f;
    swirl->emitters[k]->colour[1] = 0.2f;
    swirl->emitters[k]->colour[2] = 0.3f;
  }
  // Past the first update, with the last emission long ago.
  void readyToEmit() {
    // Call this after placing the attractor: copying its position makes the launch drift zero, and
    // a case that wants drift changes the copy afterwards.
    store->firstUpdate = 0;
    store->lastEmitTime = -100.0f;
    for (int a = 0; a < 3; ++a) store->lastAttractorPosition[a] = swirl->attractor->position[a];
  }
  int liveCount() const {
    int live = 0;
    for (const PuffBatch& b : store->batches)
      for (int j = 0; j < kPuffSlots; ++j) live += b.dead[j] == 0;
    return live;
  }
  // Motion only: emission is gated off for this call.
  void holdEmission() {
    // Zero time has passed since the last emission, so the gate stays shut. Moving swirl->time
    // forward by 1/121 or more after this call would open it again.
    store->firstUpdate = 0;
    store->lastEmitTime = static_cast<float>(swirl->time);
  }
  // A live puff at (x, 0, 2000) with the given velocity.
  PuffBatch& livePuff(int index, float x, float vx, float vy, float vz) {
    PuffBatch& b = store->batches[index / kPuffSlots];
    int j = index % kPuffSlots;
    b.dead[j] = 0;
    b.x[j] = x, b.y[j] = 0, b.z[j] = 2000;
    b.velocityX[j] = vx, b.velocityY[j] = vy, b.velocityZ[j] = vz;
    return b;
  }
  int cursor() const { return store->emitBatch * kPuffSlots + store->emitSlot; }
};

}  // namespace

// The draw count is part of the contract: one draw more or less would shift the random values that
// later code gets from the shared generator.
TEST_F(PuffStoreTest, InitTakesThreeDraws) {
  uint32_t before = rand15State();
  PuffStore* fresh = static_cast<PuffStore*>(allocateRecord(sizeof(PuffStore)));
  initPuffStore(fresh);
  EXPECT_EQ(rand15State(), stateAfterDraws(before, 3));
  EXPECT_EQ(fresh->emitBatch, 0);
  EXPECT_EQ(fresh->emitSlot, 0);
  EXPECT_EQ(fresh->firstUpdate, 1);
  // Needed for the allocation count in TearDown to reach zero.
  releaseRecord(fresh);
}

// Before the first update there is no earlier time or attractor position to measure from, so it
// stores both and emits nothing.
TEST_F(PuffStoreTest, FirstUpdateOnlyRecordsTimeAndPosition) {
  placeAttractor(5, 6, 2007);
  uint32_t before = rand15State();
  updatePuffs(swirl, store);
  EXPECT_EQ(rand15State(), before);
  EXPECT_EQ(store->firstUpdate, 0);
  EXPECT_EQ(store->lastEmitTime, 10.0f);
  EXPECT_EQ(store->lastAttractorPosition[0], 5.0f);
  EXPECT_EQ(store->lastAttractorPosition[2], 2007.0f);
  EXPECT_EQ(liveCount(), 0);
}

TEST_F(PuffStoreTest, EmissionIsGatedAt1Over121SecondOfSwirlTime) {
  readyToEmit();
  store->lastEmitTime = 0.0f;
  // The largest double below 1/121. Rounded to float it would be the same as the limit, so the
  // gate has to compare in double. A refused emission must also leave lastEmitTime alone, or short
  // steps would keep putting it off.
  swirl->time = std::nextafter(1.0 / 121, 0.0);
  updatePuffs(swirl, store);
  EXPECT_EQ(liveCount(), 0);
  EXPECT_EQ(store->lastEmitTime, 0.0f);

  swirl->time = 1.0 / 121;
  uint32_t before = rand15State();
  updatePuffs(swirl, store);
  EXPECT_EQ(liveCount(), 1);
  EXPECT_EQ(store->lastEmitTime, static_cast<float>(swirl->time));
  EXPECT_EQ(rand15State(), stateAfterDraws(before, 16)) << "sixteen draws a puff";
}

TEST_F(PuffStoreTest, SixteenDrawsPerPuffForEveryActiveEmitter) {
  readyToEmit();
  swirl->emitterCount = 5;
  uint32_t before = rand15State();
  updatePuffs(swirl, store);
  EXPECT_EQ(rand15State(), stateAfterDraws(before, 5 * 16));
  // Five emitters fill puffs 0 to 4, leaving the cursor at batch 1, slot 1.
  EXPECT_EQ(cursor(), 5);
  before = rand15State();
  store->lastEmitTime = static_cast<float>(swirl->time);  // gate closed: motion only
  updatePuffs(swirl, store);
  EXPECT_EQ(rand15State(), before);
}

TEST_F(PuffStoreTest, CursorWrapsAfterTheLastSlotAndMidList) {
  readyToEmit();
  store->emitBatch = 899;
  store->emitSlot = 3;
  updatePuffs(swirl, store);
  EXPECT_EQ(store->batches[899].dead[3], 0);
  EXPECT_EQ(cursor(), 0);

  // Clears the puff from the first part, so that the live slots below come from the second burst.
  for (PuffBatch& b : store->batches)
    for (int j = 0; j < kPuffSlots; ++j) b.dead[j] = 1;
  swirl->emitterCount = 64;
  store->emitBatch = 896;  // puff 3584
  store->emitSlot = 0;
  // The first update stored the current time and the clock has not moved, so the gate has to be
  // reopened by hand.
  store->lastEmitTime = -100.0f;
  updatePuffs(swirl, store);
  // 3584 + 64 = 3648, and 3648 - 3600 = 48: sixteen puffs fill the end of the ring and 48 its
  // start.
  EXPECT_EQ(cursor(), 48);
  for (int i = 0; i < kPuffCount; ++i) {
    bool filled = i >= 3584 || i < 48;
    ASSERT_EQ(store->batches[i / 4].dead[i % 4] == 0, filled) << "puff " << i;
  }
}

TEST_F(PuffStoreTest, AtRestANewPuffLeavesAt450TimesItsSpeedFactor) {
  readyToEmit();
  placeEmitter(0, 300, 400, 2000);  // 500 away from the attractor
  swirl->time = 1e-30;              // a vanishing pull scale
  // The first three draws set the speed factor. They are taken here for the expected value, then
  // the generator is put back so the update sees the same ones. 49150.5 is half the largest sum, 3
  // * 32767, so s lies within 0.9825 to 1.0175.
  uint32_t seed = rand15State();
  double r1 = rand15(), r2 = rand15(), r3 = rand15();
  float s = static_cast<float>(1 + 0.0175f * (1 - (r1 + r2 + r3) / 49150.5));
  seedRand15(seed);
  updatePuffs(swirl, store);
  const PuffBatch& b = store->batches[0];
  ASSERT_EQ(b.dead[0], 0);
  float speed = static_cast<float>(s * 450.0);
  // The emitter at (300, 400) is 500 away, which gives the unit direction (0.6, 0.8). The puff
  // itself starts at the attractor.
  EXPECT_NEAR(b.velocityX[0], speed * 0.6f, 1e-3);
  EXPECT_NEAR(b.velocityY[0], speed * 0.8f, 1e-3);
  EXPECT_NEAR(b.velocityZ[0], 0, 1e-6);
  EXPECT_EQ(b.oldX[0], 0.0f);
  EXPECT_EQ(b.z[0], 2000.0f);
  EXPECT_EQ(b.birthTime[0], 1e-30f);
  EXPECT_LT(b.frame[0], 64u);
  EXPECT_NEAR(b.alpha[0], 0.85, 0.85 * 0.075 + 1e-6);
  EXPECT_NEAR(b.blue[0], 0.3, 0.3 * 0.15 + 1e-6);
}

TEST_F(PuffStoreTest, LaunchDriftIsFiveTimesTheAttractorsStepReversed) {
  readyToEmit();
  store->lastAttractorPosition[0] = 10;  // the attractor moved by -10 in x
  placeEmitter(0, 0, 0, 2000);           // on the attractor: no aim
  updatePuffs(swirl, store);
  const PuffBatch& b = store->batches[0];
  // (10 - 0) * 5 = 50. The emitter shares the attractor's place, so there is no direction to aim
  // in and the launch speed of about 450 drops out.
  EXPECT_EQ(b.velocityX[0], 50.0f);
  EXPECT_EQ(b.velocityY[0], 0.0f);
  EXPECT_EQ(store->lastAttractorPosition[0], 0.0f);
}

// The distance to the emitter is 0, so an unguarded division by its square would give NaN or
// infinity, which the velocity would carry on into the position.
TEST_F(PuffStoreTest, APuffOnItsEmitterFeelsNoPullAndStaysFinite) {
  readyToEmit();
  placeEmitter(0, 0, 0, 2000);
  swirl->time = 1000.0;
  swirl->timeStep = 0.02;
  swirl->drag = 0.99f;
  for (int step = 0; step < 3; ++step) {
    // The clock stands still here, so this is what makes the three steps emit puffs 0, 1 and 2.
    store->lastEmitTime = -100.0f;
    updatePuffs(swirl, store);
  }
  for (int i = 0; i < 3; ++i) {
    const PuffBatch& b = store->batches[0];
    ASSERT_EQ(b.dead[i], 0);
    EXPECT_TRUE(std::isfinite(b.x[i]) && std::isfinite(b.velocityX[i]));
    EXPECT_EQ(b.velocityX[i], 0.0f);
  }
}

// A puff belongs to the emitter at its index modulo the emitter count: 100 % 64 = 36. Its own
// emitter pulls eight times as hard as another one.
TEST_F(PuffStoreTest, OwnEmitterIsAnIndexRule) {
  swirl->emitterCount = 64;
  swirl->time = 1.0;
  swirl->frameCount = 1;  // pull scale c = 42.5
  holdEmission();
  PuffBatch& b = livePuff(100, 0, 0, 0, 0);  // batch 25, slot 0
  placeEmitter(36, 1000, 0, 2000);
  placeEmitter(37, -1000, 0, 2000);
  double c = 42.5;
  updatePuffs(swirl, store);
  double base = 1500000 / 1e6 * c;  // q = 1000^2
  // base is 1.5 * 42.5 = 63.75. Emitter 36 adds 8 parts to the right and 37 takes 1 part to the
  // left, so 7 * 63.75 = 446.25. Were 37 the owner, the sign would flip.
  EXPECT_NEAR(b.velocityX[0], (8 - 1) * base, 7 * base * 1e-5) << "pulled towards emitter 36";
}

TEST_F(PuffStoreTest, RetiredAtASquaredSpeedOf25000000) {
  holdEmission();
  PuffBatch& b = livePuff(0, 0, 5000.0f, 0, 0);
  // The next float below 5000 has a square just under 25000000, so the pair pins the limit as
  // inclusive.
  livePuff(1, 0, std::nextafter(5000.0f, 0.0f), 0, 0);
  updatePuffs(swirl, store);
  EXPECT_EQ(b.dead[0], 1);
  EXPECT_EQ(b.velocityX[0], 5000.0f) << "a retired puff keeps its state";
  EXPECT_EQ(b.dead[1], 0);
}

// A comparison with NaN is false, so a plain "speed at or above the limit" test would let puff 0
// live on. Retirement has to catch that case as well as infinity.
TEST_F(PuffStoreTest, NonFiniteMotionIsRetiredAndABadClockPullsNothing) {
  holdEmission();
  PuffBatch& b = livePuff(0, 10, NAN, 1, 1);
  livePuff(1, 10, 1, INFINITY, 1);
  livePuff(2, 10, 1, 1, 1);
  // Just 10 units from puff 2, so a pull let through by the bad clock would show clearly in its
  // velocity.
  placeEmitter(0, 0, 0, 2000);
  swirl->time = 0.0;  // a clock at the swirl's start: r is infinite
  swirl->timeStep = 0.02;
  updatePuffs(swirl, store);
  EXPECT_EQ(b.dead[0], 1);
  EXPECT_EQ(b.dead[1], 1);
  ASSERT_EQ(b.dead[2], 0);
  EXPECT_EQ(b.velocityX[2], 1.0f) << "no pull with a zero clock";
  swirl->frameCount = 0;  // 0 / 0
  updatePuffs(swirl, store);
  EXPECT_EQ(b.dead[2], 0);
  EXPECT_TRUE(std::isfinite(b.x[2]));
}

TEST(PuffMotion, AWaterSwirlStaysSaneForManyFrames) {
  startTime = 1000.0;
  setVirtualClock(1000000);
  seedRand15(77);
  Swirl* swirl = createSwirl(1, kColourBlue, 100.0f, 2.0f, 2.0);
  ASSERT_NE(swirl, nullptr);
  int maxLive = 0;
  for (int frame = 1; frame <= 600; ++frame) {
    // Set before moveSwirl so that each step sees 20 ms, which is longer than the 1/121 second
    // gate.
    setVirtualClock(1000000 + 20 * frame);
    moveSwirl(swirl);
    int live = 0;
    for (const PuffBatch& b : swirl->puffs->batches)
      for (int j = 0; j < kPuffSlots; ++j) {
        if (b.dead[j] != 0) continue;
        ++live;
        const float values[] = {b.x[j], b.y[j], b.z[j], b.velocityX[j], b.velocityY[j],
                                b.velocityZ[j], b.red[j], b.alpha[j]};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << "frame " << frame;
        double speed2 = double(b.velocityX[j]) * b.velocityX[j] +
                        double(b.velocityY[j]) * b.velocityY[j] +
                        double(b.velocityZ[j]) * b.velocityZ[j];
        ASSERT_LT(speed2, 25000000.0);
        double dz = b.z[j] - 2000.0;
        // A puff slower than 5000 a second for 600 * 0.02 = 12 seconds travels less than 60000
        // units, whatever path it takes.
        ASSERT_LT(std::sqrt(double(b.x[j]) * b.x[j] + double(b.y[j]) * b.y[j] + dz * dz), 3674.3 + 5000 * 12.0);
      }
    // The first step just records time and position, so frame 1 has no live puff and frame 2 at
    // most one.
    ASSERT_LE(live, frame - 1) << "one puff a step from the second step on";
    maxLive = std::max(maxLive, live);
  }
  // Without this the loop's checks would also pass if no puff were ever emitted.
  EXPECT_GT(maxLive, 10);
  destroySwirl(swirl);
  releaseRecord(swirl);
}
