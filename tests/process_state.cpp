// Test support shared by both builds: the generator model and the reset of
// the saver's process-wide state.
#include "test_surface.h"

#include "render/puff_texture.h"
#include "shell/clock.h"
#include "shell/frame_cycle.h"
#include "shell/preset_table.h"
#include "shell/saver_proc.h"

int referenceDraw(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fff);
}

uint32_t stateAfterDraws(uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) referenceDraw(state);
  return state;
}

void resetProcessState() {
  startTime = 0.0;
  activeScene = nullptr;
  presetName = nullptr;
  previousFrameTime = -1.0;
  texturePending = true;
  puffTexture.firstTile = true;
}
