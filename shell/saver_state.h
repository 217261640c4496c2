// The saver's process-wide state in one record, owned by the window
// procedure: the scene, the clock origin, the preset, the frame clock and the
// puff texture. Only the scene is given up when the window is destroyed.
#pragma once

#include "render/puff_texture.h"

struct SceneState;

struct SaverState {
  double startTime;          // nowSeconds at the first creation; 0.0 until then
  SceneState* activeScene;   // none before creation and after destruction
  const char* presetName;    // buildPreset makes it "water" when unset
  double previousFrameTime;  // nowSeconds at the previous frame; -1.0 before the first
  bool texturePending;       // the puff texture has yet to be built
  PuffTexture puffTexture;   // built once, on the first frame with a context
};

/// The one record of the process.
extern SaverState saverState;

/// Puts every field back as the process starts with it, for a test that
/// needs a fresh process; a scene still held is not freed.
void resetSaverState();
