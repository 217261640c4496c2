// initAttractor and updateAttractor.
#include "sim/attractor.h"

#include "base/random.h"
#include "sim/closed_path.h"
#include "sim/swirl_record.h"

// Gives an attractor its random start and later places it on its path from the swirl's clock.
void initAttractor(Attractor* attractor) {
  attractor->position[0] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->position[1] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->position[2] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->speed = static_cast<float>(uniformRandom(0.4, 0.9));
  attractor->phase = static_cast<float>(uniformRandom(0, 10));
}

// Overwrites the random start position; speed and phase keep their drawn values and shape the
// path.
void updateAttractor(const Swirl* swirl, Attractor* attractor) {
  placeOnPath(kAttractorPath, swirl->time, attractor->speed, attractor->phase,
              attractor->position);
}
