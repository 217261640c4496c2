// stepSwirl: the motion, then the drawing state and the draw.
#include "shell/swirl_step.h"

#include "platform/opengl.h"
#include "render/puff_drawing.h"
#include "shell/scene.h"
#include "base/clock.h"
#include "shell/saver_state.h"
#include "sim/swirl.h"

// The motion makes no OpenGL calls, so the puffs' drawing state is set once
// the swirl has moved: smooth shading, additive blending, the puff texture.
void stepSwirl(SceneState* scene, Swirl* swirl, double brightnessFactor) {
  moveSwirl(swirl);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  drawPuffs(PuffViewport{scene->width, scene->height}, swirl, swirl->puffs, static_cast<float>(brightnessFactor));
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

