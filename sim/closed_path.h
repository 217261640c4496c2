// The closed-form path of sines and cosines that the attractor and the
// emitters travel; each kind has its own radius and depth swing.
#pragma once

/// What sets one kind of path apart: the radius is scale x (wobble + offset),
/// the wobble lying between -0.5 and 0.5, and the depth swings by depthSwing.
struct PathShape {
  double radiusOffset;
  double radiusScale;
  double depthSwing;
};

/// The attractor's path: radius 62.5 to 312.5, depth 2000 +- 250 before the turns.
constexpr PathShape kAttractorPath = {0.75, 250, 250};
/// The emitters' path: radius 1500 to 2500, depth 2000 +- 1000 before the turns.
constexpr PathShape kEmitterPath = {2, 1000, 1000};

/// The point of the path at `time` (seconds), travelled at `speed` times the
/// base rate, `phase` 1800ths of a turn along; rounded to single precision
/// where it is held, every intermediate a double.
void placeOnPath(const PathShape& shape, double time, float speed, double phase,
                 float position[3]);
