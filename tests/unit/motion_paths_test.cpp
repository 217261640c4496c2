// Every vector motion path against the scalar reference, bit for bit, on
// whole steps of whole stores: random pools at emitter counts that divide
// 3600 and that do not, dead slots full of NaN and infinity bits, puffs
// exactly on an emitter, speeds at the retire limit, overflow, and c = 0.
#include "sim/puff_motion.h"
#include "sim/puff_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {

const MotionPath kVectorPaths[] = {MotionPath::Sse2, MotionPath::Avx2, MotionPath::Avx512};

struct Fixture {
  PullField field;
  std::unique_ptr<PuffStore> store{new PuffStore};
};

float bitsAsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A pool of live puffs around emitters spread over world space; every
// `deadEvery`-th slot dead, its fields NaN, infinity or garbage bits.
Fixture randomFixture(int emitters, unsigned seed, int deadEvery = 7) {
  Fixture f;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> spread(-600.0f, 600.0f), speed(-900.0f, 900.0f);
  f.field.emitterCount = emitters;
  for (int k = 0; k < emitters; ++k) {
    f.field.x[k] = spread(random);
    f.field.y[k] = spread(random);
    f.field.z[k] = 2000.0f + spread(random);
  }
  f.field.c = 0.0173;
  f.field.drag = static_cast<double>(0.99123f);
  f.field.dt = 0.02;
  std::memset(f.store.get(), 0xA5, sizeof(PuffStore));
  const uint32_t junk[] = {0x7fc00001u, 0xff800000u, 0x7f800000u, 0xffffffffu, 0x00000001u};
  for (int i = 0; i < kPuffCount; ++i) {
    PuffBatch& b = f.store->batches[i / kPuffSlots];
    int j = i % kPuffSlots;
    float* fields[] = {&b.x[j], &b.y[j], &b.z[j], &b.oldX[j], &b.oldY[j], &b.oldZ[j],
                       &b.velocityX[j], &b.velocityY[j], &b.velocityZ[j]};
    if (i % deadEvery == 3) {
      b.dead[j] = 1;
      for (float* value : fields) *value = bitsAsFloat(junk[random() % 5]);
      continue;
    }
    b.dead[j] = 0;
    int near = static_cast<int>(random() % emitters);
    b.x[j] = f.field.x[near] + spread(random) / 8;
    b.y[j] = f.field.y[near] + spread(random) / 8;
    b.z[j] = f.field.z[near] + spread(random) / 8;
    b.velocityX[j] = speed(random);
    b.velocityY[j] = speed(random);
    b.velocityZ[j] = speed(random);
  }
  return f;
}

void setPuff(Fixture* f, int i, float x, float y, float z, float vx, float vy, float vz) {
  PuffBatch& b = f->store->batches[i / kPuffSlots];
  int j = i % kPuffSlots;
  b.dead[j] = 0;
  b.x[j] = x, b.y[j] = y, b.z[j] = z;
  b.velocityX[j] = vx, b.velocityY[j] = vy, b.velocityZ[j] = vz;
}

// Moves a copy with each path; the stores must be the same bytes.
void expectSameAsScalar(const Fixture& f, const char* what) {
  std::unique_ptr<PuffStore> reference(new PuffStore(*f.store));
  movePuffsScalar(f.field, reference.get());
  ASSERT_NE(std::memcmp(reference.get(), f.store.get(), sizeof(PuffStore)), 0)
      << what << ": the step should change something";
  for (MotionPath path : kVectorPaths) {
    if (!motionPathAvailable(path)) {
      std::printf("[ SKIPPED  ] %s: %s is not available here\n", what, motionPathName(path));
      continue;
    }
    std::unique_ptr<PuffStore> moved(new PuffStore(*f.store));
    movePuffsOn(path, f.field, moved.get());
    for (int b = 0; b < kPuffBatches; ++b)
      ASSERT_EQ(std::memcmp(&moved->batches[b], &reference->batches[b], sizeof(PuffBatch)), 0)
          << what << ", " << motionPathName(path) << ": batch " << b << " differs";
  }
}

TEST(MotionPaths, RandomPoolsMatchTheScalarPathBitForBit) {
  for (int emitters : {1, 5, 12, 13, 64}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      std::string what = std::to_string(emitters) + " emitters, seed " + std::to_string(seed);
      expectSameAsScalar(randomFixture(emitters, seed), what.c_str());
    }
  }
}

TEST(MotionPaths, EdgeCasesMatchTheScalarPath) {
  // On an emitter exactly, and so close that q rounds to zero in single.
  Fixture f = randomFixture(13, 9);
  setPuff(&f, 0, f.field.x[0], f.field.y[0], f.field.z[0], 10, 20, 30);
  setPuff(&f, 1, f.field.x[1] + 1e-23f, f.field.y[1], f.field.z[1], -5, 0, 5);
  setPuff(&f, 2, f.field.x[2] + 1e-20f, f.field.y[2] - 1e-20f, f.field.z[2], 1, 1, 1);
  // A velocity that overflows to infinity on the pull.
  setPuff(&f, 5, f.field.x[3] + 1e-6f, f.field.y[3], f.field.z[3], 3.0e38f, 3.0e38f, 0);
  setPuff(&f, 6, 0, 0, 0, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0);
  expectSameAsScalar(f, "on an emitter, near one, overflowing");
}

TEST(MotionPaths, TheRetireLimitIsTheSameOnEveryPath) {
  // No pull (c = 0) and no drag: the speed stays as set, and exactly 5000
  // is retired while just below it moves on.
  Fixture f = randomFixture(4, 11);
  f.field.c = 0;
  f.field.drag = 1.0;
  const float below = std::nextafter(5000.0f, 0.0f);
  for (int i = 0; i < 40; ++i) {
    float s = i % 2 ? 5000.0f : below;
    setPuff(&f, 100 + i, 1.0f * i, 2.0f, 2000.0f, i % 3 == 0 ? s : 0, i % 3 == 1 ? s : 0,
            i % 3 == 2 ? s : 0);
  }
  std::unique_ptr<PuffStore> reference(new PuffStore(*f.store));
  movePuffsScalar(f.field, reference.get());
  EXPECT_EQ(reference->batches[25].dead[0], 0) << "just below the limit moves on";
  EXPECT_EQ(reference->batches[25].dead[1], 1) << "exactly at the limit is retired";
  expectSameAsScalar(f, "c = 0 at the retire limit");
}

TEST(MotionPaths, OnlyWhatTheProcessorHasIsOffered) {
  EXPECT_TRUE(motionPathAvailable(MotionPath::Scalar));
  MotionPath best = bestMotionPath();
  EXPECT_TRUE(motionPathAvailable(best));
  for (MotionPath path : kVectorPaths)
    if (motionPathAvailable(path)) {
      EXPECT_GE(static_cast<int>(best), static_cast<int>(path));
    }
  MotionPath named = MotionPath::Scalar;
  EXPECT_TRUE(motionPathFromName("avx2", &named));
  EXPECT_EQ(named, MotionPath::Avx2);
  EXPECT_FALSE(motionPathFromName("avx9", &named));
  EXPECT_TRUE(selectMotionPath(MotionPath::Scalar));
  EXPECT_EQ(activeMotionPath(), MotionPath::Scalar);
}

}  // namespace
