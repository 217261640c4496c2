// The saver's one pseudo-random generator and the two shapes drawn from it.
// The sequence and the order of draws are part of the picture: every random
// quantity in the system comes from here, in a fixed order.
#pragma once

#include <cstdint>

/// Stores the seed as the generator's state, unchanged (so it also puts back
/// a state read with rand15State).
void seedRand15(uint32_t seed);
/// Advances the state and returns bits 16..30 of it: 0..32767.
int rand15();
/// The current 32-bit state (1 before any seeding).
uint32_t rand15State();

/// One draw mapped onto lo..hi inclusive, in double precision.
double uniformRandom(double lo, double hi);
/// Three draws clustered round 0, between -scale and +scale.
double centredRandom(double scale);
