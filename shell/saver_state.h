// A saver's state in one record: the scene, the preset, the frame clock, the
// puff texture, and the parts the layers below keep (the generator's state,
// the clock origin, the motion path). One record is current at a time; a
// process with one saver only ever has its first one current, and one with
// several makes each current before its creation, frames and destruction.
// Only the scene is given up when the window is destroyed.
#pragma once

#include "render/puff_texture.h"
#include "sim/puff_motion.h"

#include <cstdint>

struct SceneState;

/// Value-initialised, the record is as a new process has it.
struct SaverState {
  SceneState* activeScene = nullptr;  // none before creation and after destruction
  const char* presetName = nullptr;   // buildPreset makes it "water" when unset
  double previousFrameTime = -1.0;    // nowSeconds at the previous frame; -1.0 before the first
  bool texturePending = true;         // the puff texture has yet to be built
  PuffTexture puffTexture;            // built once, on the first frame with a context
  // The layers' part: while the saver is current the layers hold it (the
  // generator, base/clock.h's startTime, the motion's choice) and these
  // are stale; they hold it while another saver is current.
  uint32_t randomState = 1;
  double startTime = 0.0;
  MotionChoice motionChoice;
};

/// The record in use: the process's first until another is made current.
SaverState& currentSaver();
/// Makes `saver` the one in use: the layers' part of the one in use is kept
/// in its record and `saver`'s put in the layers. Nothing is allocated.
void makeSaverCurrent(SaverState* saver);

/// Makes the process's first record current again and puts it, the layers'
/// part with it, back as a new process has it, for a test that needs a
/// fresh process; a scene still held is not freed, and the record that was
/// current is left as it was.
void resetSaverState();
