// The frame cycle: fade opacity and brightness from the frame interval, the
// picture kept across swaps, and the fade actually applied.
#include "shell/frame_cycle.h"

#include "platform/opengl.h"
#include "shell/preset_table.h"
#include "shell/saver_proc.h"
#include "shell/scene.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(FrameClock, IntervalFadeAndBrightness) {
  struct Case {
    const char* what;
    double previous;  // currentSaver().previousFrameTime before the frame
    double now;
    double interval;
    float fade;
    double brightness;  // before the swirl's own brightness
  };
  const double t = 1700000000.0;
  const Case cases[] = {
      {"first frame", -1.0, t, 0.0, 0.2f, 0.0},
      {"20 ms", t, t + 0.02, 0.02, 0.1f, 0.531829},
      {"10 s", t, t + 10, 10.0, 0.2f, 56.234133},
      {"same clock twice", t, t, 0.0, 0.0f, 0.0},
      {"clock set back", t, t - 1, -1.0, -5.0f, 0.0},
      {"40 ms caps", t, t + 0.04, 0.04, 0.2f, 0.894427},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    currentSaver().previousFrameTime = c.previous;
    FrameTiming timing = advanceFrameClock(c.now);
    EXPECT_NEAR(timing.frameInterval, c.interval, 1e-6);
    EXPECT_NEAR(timing.fadeAlpha, c.fade, 1e-6);
    EXPECT_NEAR(timing.brightnessBase, c.brightness, 1e-5);
    EXPECT_FALSE(std::isnan(timing.brightnessBase));
    EXPECT_EQ(currentSaver().previousFrameTime, c.now);
  }
}

TEST(FrameClock, WaterBrightnessAt20Ms) {
  currentSaver().previousFrameTime = 100.0;
  FrameTiming timing = advanceFrameClock(100.02);
  EXPECT_NEAR(timing.brightnessBase * 2.0, 1.064, 1e-3);
}

TEST(DrawFrame, KeptPictureSurvivesSwapsWhenNothingIsDrawn) {
  TestSurface surface(16, 16);
  glClearColor(0.2f, 0.6f, 1.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  for (int i = 0; i < 4; ++i) {
    SwapBuffers(surface.deviceContext);
    std::vector<uint8_t> pixels = surface.readPixels();
    EXPECT_NEAR(pixels[0], 51, 1);
    EXPECT_NEAR(pixels[1], 153, 1);
    EXPECT_EQ(pixels[2], 255);
  }
}

TEST(DrawFrame, FadesTheKeptPictureByTheInterval) {
  resetProcessState();
  currentSaver().presetName = "water";
  SaverRun run(32, 32);
  ASSERT_NE(currentSaver().activeScene, nullptr);
  run.tick();  // first frame: builds the texture
  // Drop the swirls so the frame is only the fade.
  Swirl* swirls = currentSaver().activeScene->swirls;
  currentSaver().activeScene->swirls = nullptr;
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  run.tick(20);  // fadeAlpha 0.1
  std::vector<uint8_t> after20 = run.readPixels();
  EXPECT_NEAR(after20[0], 230, 1);
  run.tick(0);  // same clock: fades nothing
  EXPECT_NEAR(run.readPixels()[0], after20[0], 0);
  run.tick(100);  // capped at 0.2
  EXPECT_NEAR(run.readPixels()[0], 184, 1);
  // GL state at the end of a frame: blending and texturing off.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  currentSaver().activeScene->swirls = swirls;
}

TEST(DrawFrame, ViewportStaysAtTheSizeOfCreation) {
  resetProcessState();
  SaverRun run(40, 30);
  resizeClientArea(run.window, 80, 60);  // the client area grows after creation
  run.tick();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);
  EXPECT_EQ(currentSaver().activeScene->width, 40.0f);
  resizeClientArea(run.window, 40, 30);
}
