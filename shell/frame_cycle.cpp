// drawFrame: the kept picture is never cleared, only darkened by a black
// rectangle whose opacity follows the interval since the previous frame.
#include "shell/frame_cycle.h"

#include "platform/opengl.h"
#include "render/puff_texture.h"
#include "base/clock.h"
#include "shell/saver_state.h"
#include "shell/scene.h"
#include "shell/swirl_step.h"
#include "sim/swirl.h"

#include <cmath>

FrameTiming advanceFrameClock(double now) {
  FrameTiming timing;
  double& previousFrameTime = currentSaver().previousFrameTime;
  timing.frameInterval = 0.0;
  if (previousFrameTime == -1.0) {
    timing.fadeAlpha = 1.0f;
  } else {
    timing.frameInterval = now - previousFrameTime;
    timing.fadeAlpha = static_cast<float>(5.0 * timing.frameInterval);
  }
  previousFrameTime = now;
  if (timing.fadeAlpha > 0.2f) timing.fadeAlpha = 0.2f;
  // A clock set back gives a negative interval, whose power has no real
  // value: that frame's puffs get no brightness rather than a NaN.
  timing.brightnessBase =
      timing.frameInterval > 0.0 ? std::pow(timing.frameInterval, 0.75) * 10.0 : 0.0;
  return timing;
}

static void fadeKeptPicture(const SceneState* scene, float fadeAlpha) {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glColor4f(0, 0, 0, fadeAlpha);
  glRectd(0, 0, scene->width, scene->height);
}

void drawFrame(SceneState* scene) {
  FrameTiming timing = advanceFrameClock(nowSeconds());
  if (!scene->renderContext) return;
  SaverState& saver = currentSaver();
  if (saver.texturePending) {
    buildPuffTexture(&saver.puffTexture);
    saver.texturePending = false;
  }
  glDrawBuffer(GL_BACK);
  wglMakeCurrent(scene->deviceContext, scene->renderContext);
  fadeKeptPicture(scene, timing.fadeAlpha);
  for (Swirl* swirl = scene->swirls; swirl; swirl = swirl->next)
    stepSwirl(scene, swirl, timing.brightnessBase * swirl->brightness);
  glFinish();
  SwapBuffers(scene->deviceContext);
}
