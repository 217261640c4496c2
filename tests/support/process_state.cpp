// Test support shared by both builds: the generator model, the reset of the
// saver's process-wide state, and a test surface's context.
#include "test_surface.h"

#include "platform/common/shared_state.h"
#include "shell/saver_state.h"
#ifndef _WIN32
#include "platform/non_windows/saver_window.h"  // the Windows build's library keeps no process state
#endif
#include "sim/puff_store.h"
#include "sim/swirl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// Models the generator, puts process-wide state back to its start, gives a test surface its OpenGL
// context, and fills and checks a swirl's arrays. A draw is one linear congruential step modulo
// 2^32 that returns bits 16 to 30: state 1 becomes 2745024 and yields 41. clearDrawArrays()
// belongs before the drawing and swirlValuesFinite() after it, because the check reads the arrays
// to their ends, entries that no puff wrote included.
int referenceDraw(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fff);
}

uint32_t stateAfterDraws(uint32_t state, int draws) {
  // Only the parameter's copy advances, so the caller's state stays as it was; zero draws return
  // it unchanged.
  for (int i = 0; i < draws; ++i) referenceDraw(state);
  return state;
}

// Windows first: destroying one still runs the saver's WM_DESTROY.
void resetProcessState() {
#ifndef _WIN32
  resetSharedLayer();
#else
  clearSharedState();
#endif
  resetSaverState();
}

void makeSurfaceCurrent(TestSurface* surface) {
  PIXELFORMATDESCRIPTOR descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.cColorBits = 24;
  descriptor.cDepthBits = 16;
  HDC deviceContext = surface->deviceContext;
  // The pixel format has to be set before wglCreateContext, which makes a context for the format
  // the device context has.
  SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor);
  surface->renderContext = wglCreateContext(deviceContext);
  // ADD_FAILURE marks the test as failed but does not leave the function.
  if (!surface->renderContext) ADD_FAILURE() << "no OpenGL context for the test surface";
  wglMakeCurrent(deviceContext, surface->renderContext);
}

void clearDrawArrays(Swirl* swirl) {
  std::fill(std::begin(swirl->puffs->vertices), std::end(swirl->puffs->vertices), 0.0f);
  std::fill(std::begin(swirl->puffs->colours), std::end(swirl->puffs->colours), 0.0f);
  std::fill(std::begin(swirl->puffs->texCoords), std::end(swirl->puffs->texCoords), 0.0f);
}

bool swirlValuesFinite(const Swirl* swirl) {
  const PuffStore* store = swirl->puffs;
  // std::isfinite is overloaded and cannot be passed by name as a predicate, hence the lambda.
  auto finite = [](float v) { return std::isfinite(v); };
  if (!std::all_of(std::begin(store->vertices), std::end(store->vertices), finite) ||
      !std::all_of(std::begin(store->colours), std::end(store->colours), finite) ||
      !std::all_of(std::begin(store->texCoords), std::end(store->texCoords), finite))
    return false;
  for (const PuffBatch& b : store->batches)
    for (int j = 0; j < kPuffSlots; ++j) {
      // Values left in a dead slot do not count.
      if (b.dead[j] != 0) continue;
      for (float v : {b.x[j], b.y[j], b.z[j], b.velocityX[j], b.velocityY[j], b.velocityZ[j],
                      b.red[j], b.green[j], b.blue[j], b.alpha[j]})
        if (!std::isfinite(v)) return false;
    }
  return true;
}
