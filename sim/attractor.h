// The attractor: where a swirl's smoke is born, on a closed-form path that
// depends only on the swirl's clock, its speed and its phase.
#pragma once

struct Swirl;

struct Attractor {
  float position[3];  // world units; z is depth
  float phase;        // 1800ths of a turn
  float speed;        // factor on the path rate
};

/// Random start: x, y, z, speed, phase; five draws in that order.
void initAttractor(Attractor* attractor);
/// Places the attractor on its path at the swirl's time; draws nothing.
void updateAttractor(const Swirl* swirl, Attractor* attractor);
