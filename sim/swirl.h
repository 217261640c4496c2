// One swirl: an attractor, 64 emitters (the first emitterCount active) and a
// pool of puffs, all on the swirl's own clock.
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

/// Builds a swirl, or none when any of its records cannot be allocated or
/// emitterCount is outside 1..64.
Swirl* createSwirl(int emitterCount, ColourMode colourMode, float puffGrowthRate,
                   float attractorSpeed, double brightness);
/// Advances the clock and drag, then moves the attractor, the active
/// emitters and the puffs; no drawing.
void moveSwirl(Swirl* swirl);
/// Frees what the swirl owns, not the record itself.
void destroySwirl(Swirl* swirl);
