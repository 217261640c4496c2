// Emitters: coloured points on wide closed-form paths that give the smoke
// its colour and pull it towards themselves.
#pragma once

#include "sim/colour_mode.h"

#include <cstdint>

struct Swirl;

struct Emitter {
  float position[3];  // world units; z is depth
  int32_t phase;      // 1800ths of a turn, set at swirl creation
  float colour[3];    // red, green, blue; small negatives pass unchanged
};

/// Random start position: three draws.
void initEmitter(Emitter* emitter);
/// Colour and position from the swirl's clock, colour mode and the phase.
void updateEmitter(const Swirl* swirl, Emitter* emitter);
/// The base colour of a colour mode at the swirl's time and offset.
void colourModeBase(ColourMode colourMode, double time, double timeOffset, float base[3]);
