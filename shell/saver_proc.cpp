// ScreenSaverProc and the two configuration hooks the library calls by name.
#include "shell/saver_proc.h"

#include "render/puff_texture.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "base/wall_clock.h"
#include "shell/drawing_surface.h"
#include "shell/frame_cycle.h"
#include "shell/frame_period.h"
#include "base/random.h"
#include "shell/saver_state.h"
#include "shell/scene.h"

static const UINT kFrameTimerId = 1;

uint32_t saverSeed(uint32_t seconds, uint32_t milliseconds, uint32_t processId) {
  return seconds * 999u + milliseconds * 1001u + processId * 1003u;
}

static void seedFromClock() {
  WallClockReading reading = readWallClock();
  seedRand15(saverSeed(static_cast<uint32_t>(reading.seconds), reading.milliseconds,
                       static_cast<uint32_t>(GetCurrentProcessId())));
}

static void onCreate(HWND window) {
  seedFromClock();
  if (startTime == 0.0) startTime = nowSeconds();
  SceneState*& scene = currentSaver().activeScene;
  if (!scene) {
    scene = static_cast<SceneState*>(allocateRecord(sizeof(SceneState)));
    if (!scene) return;  // no surface, no swirls, no timer
  }
  createRenderContext(window, scene);
  buildPreset(window, scene);
  // The texture is built once per process, in the first window's context; a
  // window made again (the host follows a resize so) needs it in its own.
  if (!currentSaver().texturePending && scene->renderContext)
    uploadPuffAtlas(&currentSaver().puffTexture);
  SetTimer(window, kFrameTimerId, kFramePeriodMs, nullptr);
}

static void onDestroy(HWND window) {
  KillTimer(window, kFrameTimerId);
  const SceneState* scene = currentSaver().activeScene;
  if (!scene) return;
  releaseRenderContext(window, scene->deviceContext, scene->renderContext);
  destroyScene();
}

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      onCreate(window);
      return 0;
    case WM_TIMER:
      // A tick can only arrive once creation has started the timer, which
      // it does only with a scene.
      if (currentSaver().activeScene) drawFrame(currentSaver().activeScene);
      return 0;
    case WM_DESTROY:
      onDestroy(window);
      return 0;
    default:
      return DefScreenSaverProc(window, message, wParam, lParam);
  }
}

BOOL WINAPI ScreenSaverConfigureDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL WINAPI RegisterDialogClasses(HINSTANCE) { return TRUE; }
