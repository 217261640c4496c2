// One swirl: an attractor, 64 emitters (the first emitterCount active) and a
// pool of puffs, all on the swirl's own clock.
#pragma once

#include "sim/colour_mode.h"
#include "sim/swirl_record.h"

/// Builds a swirl, or none when any of its records cannot be allocated or
/// emitterCount is outside 1..64.
Swirl* createSwirl(int emitterCount, ColourMode colourMode, float puffGrowthRate,
                   float attractorSpeed, double brightness);
/// Advances the clock and drag, then moves the attractor, the active
/// emitters and the puffs; no drawing.
void moveSwirl(Swirl* swirl);
/// Frees what the swirl owns, not the record itself.
void destroySwirl(Swirl* swirl);
