// turnPathPoint.
#include "sim/plane_turns.h"

#include <cmath>

// Applies the plane turns one after another, each working on the coordinates the last one left, so
// their order matters.
void turnPathPoint(float position[3], double g, double phase) {
  double x = position[0];
  double y = position[1];
  double z = position[2];

  double a = g * 0.501 + phase * 5.01 / 1800;
  double c = std::cos(a);
  double s = std::sin(a);
  double x1 = x * c - y * s;
  double y1 = y * c + x * s;
  double x2 = x1 * c - z * s;
  double z1 = z * c + x1 * s;
  double y2 = y1 * c - z1 * s;
  // The depth is added after the three turns, so they pivot about the origin; the last turn leaves
  // z alone.
  double z2 = z1 * c + y1 * s + 2000;

  double b = g * 2.501 + phase * 85.01 / 1800;
  double c2 = std::cos(b);
  double s2 = std::sin(b);
  double x3 = x2 * c2 - y2 * s2;
  double y3 = y2 * c2 + x2 * s2;

  position[0] = static_cast<float>(x3);
  position[1] = static_cast<float>(y3);
  position[2] = static_cast<float>(z2);
}
