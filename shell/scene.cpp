// Building and tearing down the scene, and the viewport and fixed GL state
// it draws under.
#include "shell/scene.h"

#include "platform/opengl.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "shell/preset_table.h"
#include "shell/saver_state.h"
#include "sim/swirl.h"

// Builds a scene from the saver's preset name, fits its viewport and projection to the window, and
// tears it down again. buildPreset creates the swirls first, then has resizeViewport make the GL
// context current and record the size that applyFixedGlState reads back. The swirls form a singly
// linked list, which destroyScene walks and frees.
static void buildSwirls(SceneState* scene, PresetRow row) {
  for (int i = 0; i < row.swirlCount; ++i) {
    const SwirlValues& v = row.swirls[i];
    Swirl* swirl = createSwirl(v.emitterCount, v.colourMode, v.puffGrowthRate,
                               v.attractorSpeed, v.brightness);
    if (!swirl) continue;  // the scene runs without it
    swirl->next = scene->swirls;
    scene->swirls = swirl;
  }
}

void buildPreset(HWND window, SceneState* scene) {
  scene->swirls = nullptr;
  const char*& name = currentSaver().presetName;
  if (!name || name[0] == '\0') name = "water";
  int selector = presetSelector(name);  // "random" draws before any swirl
  buildSwirls(scene, presetRow(selector));
  RECT client;
  GetClientRect(window, &client);
  // This works on the saver's activeScene, not on the scene passed in, so that scene must already
  // be the active one for applyFixedGlState to find its width and height set.
  resizeViewport(client.right, client.bottom);
  applyFixedGlState(scene);
}

static void loadPixelProjection(double width, double height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, width, 0, height);
}

void resizeViewport(int width, int height) {
  SceneState* scene = currentSaver().activeScene;
  wglMakeCurrent(scene->deviceContext, scene->renderContext);
  glViewport(0, 0, width, height);
  loadPixelProjection(width, height);
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  scene->width = static_cast<float>(width);
  scene->height = static_cast<float>(height);
}

void applyFixedGlState(SceneState* scene) {
  glDisable(GL_DEPTH_TEST);
  // Fragments whose alpha is zero are dropped before blending.
  glAlphaFunc(GL_GREATER, 0);
  glEnable(GL_ALPHA_TEST);
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glViewport(0, 0, static_cast<GLsizei>(scene->width), static_cast<GLsizei>(scene->height));
  loadPixelProjection(scene->width, scene->height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void destroyScene() {
  // A reference, so the null written at the end clears the saver's own pointer and a second call
  // returns at once.
  SceneState*& scene = currentSaver().activeScene;
  if (!scene) return;
  Swirl* swirl = scene->swirls;
  while (swirl) {
    destroySwirl(swirl);
    // The link must be read before releaseRecord frees the record that holds it.
    Swirl* next = swirl->next;
    releaseRecord(swirl);
    swirl = next;
  }
  releaseRecord(scene);
  scene = nullptr;
}
