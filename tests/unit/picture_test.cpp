// Whole frames in a real headless context: the water picture, its decaying
// trails, and the OpenGL state a frame leaves behind.
#include "platform/opengl.h"
#include "shell/preset_table.h"
#include "shell/saver_proc.h"
#include "shell/scene.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <gtest/gtest.h>

namespace {

struct Stats {
  double litFraction;
  double red, green, blue;  // means over the whole picture
};

Stats statsOf(const std::vector<uint8_t>& rgba) {
  Stats s{0, 0, 0, 0};
  size_t texels = rgba.size() / 4;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    s.red += rgba[i], s.green += rgba[i + 1], s.blue += rgba[i + 2];
    if (std::max({rgba[i], rgba[i + 1], rgba[i + 2]}) > 24) s.litFraction += 1;
  }
  s.litFraction /= texels;
  s.red /= texels, s.green /= texels, s.blue /= texels;
  return s;
}

}  // namespace

TEST(Picture, WaterIsMostlyBlackWithBlueGlow) {
  resetProcessState();
  SaverRun run(320, 180, 1700000000123ull, 42);
  for (int i = 0; i < 250; ++i) run.tick();
  Stats s = statsOf(run.readPixels());
  EXPECT_GT(s.litFraction, 0.01);
  EXPECT_LT(s.litFraction, 0.75);
  EXPECT_GT(s.blue, 1.2 * s.red);
  EXPECT_GT(s.blue, 1.05 * s.green);
}

TEST(Picture, TrailsDecayWhenNothingIsDrawn) {
  resetProcessState();
  SaverRun run(160, 90);
  for (int i = 0; i < 150; ++i) run.tick();
  double before = statsOf(run.readPixels()).blue;
  ASSERT_GT(before, 0.5);
  for (Swirl* s = currentSaver().activeScene->swirls; s; s = s->next)
    for (PuffBatch& b : s->puffs->batches)
      for (int j = 0; j < kPuffSlots; ++j) b.dead[j] = 1;
  // Puffs emitted in these frames are drawn with the next brightness; keep
  // the swirls out of the frame so only the fade acts.
  Swirl* swirls = currentSaver().activeScene->swirls;
  currentSaver().activeScene->swirls = nullptr;
  for (int i = 0; i < 10; ++i) run.tick();
  double after = statsOf(run.readPixels()).blue;
  EXPECT_LT(after, before * 0.5);
  currentSaver().activeScene->swirls = swirls;
}

TEST(Picture, FrameLeavesBlendingAndTexturingOffAndTheFixedStateOn) {
  resetProcessState();
  SaverRun run(64, 64);
  for (int i = 0; i < 3; ++i) run.tick();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  GLint shade = 0, source = 0, destination = 0, alphaFunc = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
  EXPECT_EQ(shade, GL_SMOOTH);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  EXPECT_EQ(destination, GL_ONE);
  EXPECT_EQ(alphaFunc, GL_GREATER);
}

TEST(Picture, EveryPresetKeepsEveryPuffAndArrayValueFinite) {
  for (const char* preset :
       {"water", "fire", "psychedelic", "rgb", "binary", "classic", "insane", "random"}) {
    SCOPED_TRACE(preset);
    resetProcessState();
    currentSaver().presetName = preset;
    SaverRun run(96, 54, 1700000000777ull, 9);
    ASSERT_NE(currentSaver().activeScene, nullptr);
    // The arrays come uncleared; give them a finite start so that every
    // entry, drawn this frame or kept from an earlier one, can be checked.
    for (Swirl* s = currentSaver().activeScene->swirls; s; s = s->next) clearDrawArrays(s);
    for (int frame = 0; frame < 150; ++frame) {
      run.tick();
      for (Swirl* s = currentSaver().activeScene->swirls; s; s = s->next)
        ASSERT_TRUE(swirlValuesFinite(s)) << "frame " << frame;
    }
    run.destroy();
  }
}
