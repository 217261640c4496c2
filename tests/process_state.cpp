// Test support shared by both builds: the generator model, the reset of the
// saver's process-wide state, and a test surface's context.
#include "test_surface.h"

#include "render/puff_texture.h"
#include "shell/clock.h"
#include "shell/frame_cycle.h"
#include "shell/preset_table.h"
#include "shell/saver_proc.h"

#include <cstring>
#include <gtest/gtest.h>

int referenceDraw(uint32_t& state) {
  // Unsigned arithmetic wraps modulo 2^32, and the result is bits 16 to 30 of the new state. From
  // state 1 the state becomes 2745024, which gives 41.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fff);
}

// The state is taken by value, so the caller's copy doesn't move.
uint32_t stateAfterDraws(uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) referenceDraw(state);
  return state;
}

// activeScene is only cleared, not freed, so a test that built a scene has to destroy it first.
void resetProcessState() {
  startTime = 0.0;
  activeScene = nullptr;
  presetName = nullptr;
  previousFrameTime = -1.0;
  texturePending = true;
  puffTexture.firstTile = true;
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
  // The pixel format has to be set before wglCreateContext, which needs a device context that
  // already has one.
  SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &descriptor), &descriptor);
  surface->renderContext = wglCreateContext(deviceContext);
  if (!surface->renderContext) ADD_FAILURE() << "no OpenGL context for the test surface";
  wglMakeCurrent(deviceContext, surface->renderContext);
}
