// initEmitter, updateEmitter and the colour modes.
#include "sim/emitter.h"

#include "base/random.h"
#include "sim/plane_turns.h"
#include "sim/swirl.h"

#include <cmath>

void initEmitter(Emitter* emitter) {
  for (int axis = 0; axis < 3; ++axis)
    emitter->position[axis] = static_cast<float>(uniformRandom(-100, 100));
}

static bool isGreyMode(int colourMode, float base[3]) {
  float grey;
  switch (colourMode) {
    case 10: grey = 0.1875f; break;
    case 11: grey = 0.0625f; break;
    case 12: grey = 0.0f; break;
    default: return false;
  }
  base[0] = base[1] = base[2] = grey;
  return true;
}

static double colourPeriod(int colourMode) {
  switch (colourMode) {
    case 6: return 120;
    case 7: return 20;
    case 8: return 4.5;
    case 9: return 1.5;
    default: return 20;
  }
}

void colourModeBase(int colourMode, double time, double timeOffset, float base[3]) {
  if (isGreyMode(colourMode, base)) return;
  double period = colourPeriod(colourMode);
  float omega = static_cast<float>(kTwoPi / period);
  float offsets[3] = {0.0f, static_cast<float>(period / 3),
                      static_cast<float>((period + period) / 3)};
  // Below 6 the hue is fixed at colourMode/6 of a turn; negatives included.
  float t = colourMode < 6 ? static_cast<float>(colourMode / 6.0 * period)
                           : static_cast<float>(time + timeOffset);
  for (int c = 0; c < 3; ++c)
    base[c] = static_cast<float>(
        (std::cos((static_cast<double>(t) + offsets[c]) * omega) + 1) * 0.109375);
}

static void updateColour(const Swirl* swirl, Emitter* emitter, double g, double h) {
  float base[3];
  colourModeBase(swirl->colourMode, swirl->time, swirl->timeOffset, base);
  float u = static_cast<float>(std::cos((3 * g + h) * 15) + 0.5);
  emitter->colour[0] = static_cast<float>((std::sin((h + g) * 7) + u) * 0.0625 + base[0]);
  emitter->colour[1] = static_cast<float>((std::sin(h + g) + 0.5) * 0.0625 + base[1]);
  emitter->colour[2] = static_cast<float>((std::cos((h + g) * 37) + 0.5) * 0.0625 + base[2]);
}

static void updatePosition(const Swirl* swirl, Emitter* emitter, double g, double h) {
  double time = swirl->time;
  double k = kPathRate;
  double c7 = std::cos(time * k * 7);
  double c3 = std::cos(time * k * 3);
  double c13 = std::cos(time * k * 13);
  float m = static_cast<float>((c13 + (c3 + c7)) / 6 + 2);
  float r = static_cast<float>(1000 * static_cast<double>(m));
  float* position = emitter->position;
  position[0] = static_cast<float>(std::cos((3 * g + h) * 11) * r);
  position[1] = static_cast<float>(std::sin((4 * g + h) * 12) * r);
  position[2] = static_cast<float>(std::cos((12 * g + h) * 23) * 1000);
  turnPathPoint(position, g, emitter->phase);
}

void updateEmitter(const Swirl* swirl, Emitter* emitter) {
  double g = static_cast<double>(kPathRate) * swirl->time;
  double h = emitter->phase * kTwoPi / 1800;
  updateColour(swirl, emitter, g, h);
  updatePosition(swirl, emitter, g, h);
}
