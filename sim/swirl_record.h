// The swirl's record: what its attractor, emitters and puffs read of it
// as they move (its clock, drag and colour mode). Moving it is swirl.h's.
#pragma once

#include "sim/colour_mode.h"

#include <cstdint>

struct Attractor;
struct Emitter;
struct PuffStore;

constexpr int kEmitterSlots = 64;

struct Swirl {
  Swirl* next;                       // the next swirl of the scene's list
  ColourMode colourMode;             // of every emitter
  PuffStore* puffs;                  // owned
  Attractor* attractor;              // owned
  Emitter* emitters[kEmitterSlots];  // all owned; the first emitterCount active
  float puffGrowthRate;              // drawn size growth per second of swirl time
  int32_t emitterCount;              // 1..64
  double timeOffset;                 // 0..300 s, drawn at creation
  double time;                       // elapsedSeconds + timeOffset
  double previousTime;
  double timeStep;                   // time - previousTime
  double brightness;
  float drag;                        // velocity damping of this step
  int32_t frameCount;                // steps taken
};
