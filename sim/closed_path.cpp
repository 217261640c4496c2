// placeOnPath: the unrotated point of the path, then the shared plane turns.
#include "sim/closed_path.h"

#include "sim/plane_turns.h"

#include <cmath>

void placeOnPath(const PathShape& shape, double time, float speed, double phase,
                 float position[3]) {
  double p = static_cast<double>(kPathRate) * speed;
  float rate = static_cast<float>(p);
  double g = p * time;  // the path angle comes from the unrounded rate

  double c7 = std::cos(time * rate * 7);
  double c3 = std::cos(time * rate * 3);
  double c13 = std::cos(time * rate * 13);
  float m = static_cast<float>((c13 + (c3 + c7)) / 6 + shape.radiusOffset);
  float r = static_cast<float>(shape.radiusScale * static_cast<double>(m));
  double h = phase * kTwoPi / 1800;

  position[0] = static_cast<float>(std::cos((3 * g + h) * 11) * r);
  position[1] = static_cast<float>(std::sin((4 * g + h) * 12) * r);
  position[2] = static_cast<float>(std::cos((12 * g + h) * 23) * shape.depthSwing);
  turnPathPoint(position, g, phase);
}
