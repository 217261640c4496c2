// The saver's process-wide state in one record, owned by the window
// procedure: the scene, the preset, the frame clock and the puff texture.
// The clock origin is the clock's own (base/clock.h), since every swirl
// reads it. Only the scene is given up when the window is destroyed.
#pragma once

#include "render/puff_texture.h"

struct SceneState;

struct SaverState {
  SceneState* activeScene;   // none before creation and after destruction
  const char* presetName;    // buildPreset makes it "water" when unset
  double previousFrameTime;  // nowSeconds at the previous frame; -1.0 before the first
  bool texturePending;       // the puff texture has yet to be built
  PuffTexture puffTexture;   // built once, on the first frame with a context
};

/// The one record of the process.
extern SaverState saverState;

/// Puts every field, and the clock origin, back as the process starts with
/// them, for a test that needs a fresh process; a scene still held is not freed.
void resetSaverState();
