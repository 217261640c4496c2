// initAttractor and updateAttractor.
#include "sim/attractor.h"

#include "base/random.h"
#include "sim/plane_turns.h"
#include "sim/swirl.h"

#include <cmath>

void initAttractor(Attractor* attractor) {
  attractor->position[0] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->position[1] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->position[2] = static_cast<float>(uniformRandom(-10000, 10000));
  attractor->speed = static_cast<float>(uniformRandom(0.4, 0.9));
  attractor->phase = static_cast<float>(uniformRandom(0, 10));
}

void updateAttractor(const Swirl* swirl, Attractor* attractor) {
  double time = swirl->time;
  double p = static_cast<double>(kPathRate) * attractor->speed;
  float rate = static_cast<float>(p);
  double g = p * time;

  double c7 = std::cos(time * rate * 7);
  double c3 = std::cos(time * rate * 3);
  double c13 = std::cos(time * rate * 13);
  float m = static_cast<float>((c13 + (c3 + c7)) / 6 + 0.75);
  float r = static_cast<float>(250 * static_cast<double>(m));
  double h = attractor->phase * kTwoPi / 1800;

  float* position = attractor->position;
  position[0] = static_cast<float>(std::cos((3 * g + h) * 11) * r);
  position[1] = static_cast<float>(std::sin((4 * g + h) * 12) * r);
  position[2] = static_cast<float>(std::cos((12 * g + h) * 23) * 250);
  turnPathPoint(position, g, attractor->phase);
}
