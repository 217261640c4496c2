// Turning live puffs into quads: size and retirement by age, projection and
// visibility, the corners, the animation cell and the fade.
#include "render/puff_drawing.h"

#include "platform/opengl.h"
#include "base/allocation.h"
#include "shell/scene.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"
#include "test_surface.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// SetUp marks the slots dead, so the count from draw() covers just the puffs a case places with
// livePuff. Results are read back from the arrays in the store: 8 vertex floats, 8 texture floats
// and 16 colour floats a quad. The projection scales x and y alike by width / z, so depth 1000
// gives 1.024 pixels a unit.
struct DrawTest : ::testing::Test {
  SceneState scene{nullptr, nullptr, 1024, 768, nullptr};
  Swirl swirl{};
  PuffStore* store = nullptr;

  void SetUp() override {
    store = static_cast<PuffStore*>(allocateRecord(sizeof(PuffStore)));
    for (PuffBatch& b : store->batches)
      for (int j = 0; j < kPuffSlots; ++j) b.dead[j] = 1;
    swirl.time = 100.0;
    swirl.puffGrowthRate = 100.0f;
  }
  void TearDown() override { releaseRecord(store); }

  // A live puff at world (x, y, z) that moved from (ox, oy, oz).
  PuffBatch& livePuff(int index, float x, float y, float z, float ox, float oy, float oz,
                      float age = 0, uint32_t frame = 0) {
    PuffBatch& b = store->batches[index / 4];
    int j = index % 4;
    b.dead[j] = 0;
    b.x[j] = x, b.y[j] = y, b.z[j] = z;
    b.oldX[j] = ox, b.oldY[j] = oy, b.oldZ[j] = oz;
    b.red[j] = 0.5f, b.green[j] = 0.25f, b.blue[j] = 1.0f, b.alpha[j] = 0.8f;
    // Birth times are floats, but 100 - 2.5 = 97.5 is exact, so a puff can sit right on the
    // retirement age.
    b.birthTime[j] = static_cast<float>(swirl.time - age);
    b.frame[j] = frame;
    return b;
  }
  // Reads the scene afresh at each call, so a case may change the width between draws.
  int draw(float intensity = 1.0f) { return fillPuffArrays(PuffViewport{scene.width, scene.height}, &swirl, store, intensity); }
};

}  // namespace

// For (3, 4) this is 4 + 3 * 0.3125 = 4.9375, where the true length is 5. Signs are dropped, and
// since 5/16 is exact in binary the results can be compared for equality.
TEST(ApproxLength, MaxPlusFiveSixteenthsOfMin) {
  struct Case {
    float a, b;
    double length;
  };
  const Case cases[] = {{3, 4, 4.9375}, {-3, 4, 4.9375}, {0, -5, 5}, {1, 1, 1.3125}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(approxLength(c.a, c.b), c.length) << c.a << "," << c.b;
}

TEST_F(DrawTest, NewPuffAtDepth1000IsHalfWidth25) {
  // Moving right on screen by 10 pixels at the centre (world 10 / 1.024).
  livePuff(0, 9.765625f, 0, 1000, 0, 0, 1000);
  ASSERT_EQ(draw(), 1);
  const float* v = store->vertices;
  // sx = 522, ox = 512, dx = 10, L = 10, a = b = 2.5, A = 3.5.
  EXPECT_FLOAT_EQ(v[0], 522 + 35);
  // Corners run round the quad: leading end at +25 and -25, then trailing end at -25 and +25. The
  // texture coordinates rely on this order.
  EXPECT_FLOAT_EQ(v[1], 384 + 25);
  EXPECT_FLOAT_EQ(v[2], 522 + 35);
  EXPECT_FLOAT_EQ(v[3], 384 - 25);
  EXPECT_FLOAT_EQ(v[4], 512 - 35);
  EXPECT_FLOAT_EQ(v[5], 384 - 25);
  EXPECT_FLOAT_EQ(v[6], 512 - 35);
  EXPECT_FLOAT_EQ(v[7], 384 + 25);
  // fade = 1.375 - 25000 / 25250 at age 0.
  float fade = static_cast<float>(1.375 - 25000.0 / 25250.0);
  EXPECT_FLOAT_EQ(store->colours[0], fade * 0.5f);
  EXPECT_FLOAT_EQ(store->colours[15], fade * 0.8f);
}

// The age limit includes 2.5 itself, and puff 1 shows that retirement comes before the visibility
// test: at depth 10 it is skipped yet still marked dead.
TEST_F(DrawTest, RetiredAt2Point5SecondsVisibleOrNot) {
  livePuff(0, 0, 0, 1000, 0, 0, 1000, 2.5f);
  livePuff(1, 0, 0, 10, 0, 0, 10, 2.6f);                   // too near to be drawn
  PuffBatch& young = livePuff(2, 0, 0, 1000, 0, 0, 1000, 2.49f);
  EXPECT_EQ(draw(2.0f), 1);
  EXPECT_EQ(store->batches[0].dead[0], 1);
  EXPECT_EQ(store->batches[0].dead[1], 1);
  EXPECT_EQ(young.dead[2], 0);
  // Dividing out the intensity 2 and the red 0.5 leaves the fade, which comes down to 0.375 as the
  // age nears 2.5.
  EXPECT_NEAR(store->colours[0] / (2.0f * 0.5f), 0.375, 1e-3);
  EXPECT_GT(store->colours[0] / (2.0f * 0.5f), 0.375);
}

TEST_F(DrawTest, InvisiblePuffsAreSkippedAndKeepTheirFrame) {
  struct Case {
    float x, y, z, oldZ;
  };
  // At depth 1024 a unit is one pixel: 512 - 562.1 = -50.1 and 384 + 434.1 = 818.1 each miss the
  // 50 pixel margin by 0.1. NaN must count as invisible too.
  const Case cases[] = {
      {0, 0, 24.9f, 1000},    // too near now
      {0, 0, 1000, 24.9f},    // too near before
      {-562.1f, 0, 1024, 1024}, // more than 50 px left
      {0, 434.1f, 1024, 1024},  // more than 50 px above
      {NAN, 0, 1000, 1000},
  };
  int index = 0;
  for (const Case& c : cases) livePuff(index++, c.x, c.y, c.z, 0, 0, c.oldZ, 0, 7);
  EXPECT_EQ(draw(), 0);
  for (int i = 0; i < index; ++i) {
    EXPECT_EQ(store->batches[i / 4].frame[i % 4], 7u) << i;
    EXPECT_EQ(store->batches[i / 4].dead[i % 4], 0) << i;
  }
  // Just inside the bounds: drawn.
  livePuff(index, -562.0f, 0, 1024, -562.0f, 0, 1024);
  EXPECT_EQ(draw(), 1);
}

// With no motion there is no direction to widen along, so the four corners meet in one point
// instead of dividing by a zero length.
TEST_F(DrawTest, AStillPuffIsADegenerateQuadStillSubmitted) {
  livePuff(0, 20, 30, 1000, 20, 30, 1000);
  ASSERT_EQ(draw(), 1);
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_FLOAT_EQ(store->vertices[corner * 2], 512 + 20 * 1.024f);
    EXPECT_FLOAT_EQ(store->vertices[corner * 2 + 1], 384 + 30 * 1.024f);
  }
}

TEST_F(DrawTest, FarPuffsKeepAOnePixelHalfWidth) {
  livePuff(0, 100, 0, 100000, 0, 0, 100000);
  ASSERT_EQ(draw(), 1);
  // dx = 1.024, L = 1.024, a = 1 / L: the corners sit 1 pixel off the line.
  EXPECT_NEAR(store->vertices[1] - 384, 1.0, 1e-4);
}

TEST_F(DrawTest, AnimationFrameAdvancesAndPicksItsCell) {
  struct Case {
    uint32_t frame, next;
    float s0, t0;
  };
  // The frame steps first and the new value picks the cell in an 8 x 8 grid: 8 becomes 9, which is
  // column 1, row 1, so (0.125, 0.125). 63 wraps to 0.
  const Case cases[] = {{63, 0, 0, 0}, {8, 9, 0.125f, 0.125f}, {0, 1, 0.125f, 0}, {62, 63, 0.875f, 0.875f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    PuffBatch& b = livePuff(0, 10, 0, 1000, 0, 0, 1000, 0, c.frame);
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(b.frame[0], c.next);
    const float expected[8] = {c.s0, c.t0, c.s0, c.t0 + 0.125f, c.s0 + 0.125f, c.t0 + 0.125f,
                               c.s0 + 0.125f, c.t0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(store->texCoords[i], expected[i]) << i;
  }
}

TEST_F(DrawTest, ArraysFillFromTheStartAndAZeroWidthRetiresAll) {
  livePuff(5, 10, 0, 1000, 0, 0, 1000);
  livePuff(900, -10, 0, 1000, 0, 0, 1000);
  ASSERT_EQ(draw(), 2);
  EXPECT_GT(store->vertices[0], 512.0f);  // puff 5 first
  EXPECT_LT(store->vertices[8], 512.0f);  // then puff 900
  // No projection is possible at width 0, so live puffs are marked dead whatever their age.
  scene.width = 0;
  EXPECT_EQ(draw(), 0);
  EXPECT_EQ(store->batches[1].dead[1], 1);
  EXPECT_EQ(store->batches[225].dead[0], 1);
}

TEST_F(DrawTest, AnEmptyStoreStillDrawsWithNothingWritten) {
  TestSurface surface(64, 64);
  // A marker value: it survives if drawPuffs writes no vertex.
  store->vertices[0] = 12345.0f;
  // Clears an error left by the surface set-up, so the next check speaks for drawPuffs.
  glGetError();
  drawPuffs(PuffViewport{scene.width, scene.height}, &swirl, store, 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(store->vertices[0], 12345.0f);
  GLvoid* pointer = nullptr;
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, store->vertices);
}
