// initEmitter, updateEmitter and the colour modes.
#include "sim/emitter.h"

#include "base/random.h"
#include "sim/closed_path.h"
#include "sim/plane_turns.h"
#include "sim/swirl_record.h"

#include <cmath>

// Computes an emitter's colour and position from the swirl's clock and the emitter's phase, so no
// step builds on the one before. updateEmitter turns both into angles, and updateColour adds small
// ripples to the base colour the swirl's emitters share. The position is then replaced by the
// point on the path, so the random start lasts only until the first update.
void initEmitter(Emitter* emitter) {
  for (int axis = 0; axis < 3; ++axis)
    emitter->position[axis] = static_cast<float>(uniformRandom(-100, 100));
}

// Writes base only when it returns true; otherwise the caller computes a hue.
static bool isGreyMode(ColourMode colourMode, float base[3]) {
  float grey;
  switch (colourMode) {
    case kColourGrey: grey = 0.1875f; break;
    case kColourDarkGrey: grey = 0.0625f; break;
    case kColourNoBase: grey = 0.0f; break;
    default: return false;
  }
  base[0] = base[1] = base[2] = grey;
  return true;
}

static double colourPeriod(ColourMode colourMode) {
  switch (colourMode) {
    case kColourCycle120s: return 120;
    case kColourCycle20s: return 20;
    case kColourCycle4500ms: return 4.5;
    case kColourCycle1500ms: return 1.5;
    default: return 20;
  }
}

void colourModeBase(ColourMode colourMode, double time, double timeOffset, float base[3]) {
  if (isGreyMode(colourMode, base)) return;
  double period = colourPeriod(colourMode);
  float omega = static_cast<float>(kTwoPi / period);
  float offsets[3] = {0.0f, static_cast<float>(period / 3),
                      static_cast<float>((period + period) / 3)};
  // Below the cycling modes the hue is fixed at colourMode/6 of a turn,
  // negatives included.
  float t = colourMode < kColourCycle120s ? static_cast<float>(colourMode / 6.0 * period)
                           : static_cast<float>(time + timeOffset);
  // The period cancels out for a fixed hue: mode 4 gives t = 13.33 of 20, which puts green's
  // cosine at a full turn and its base at 0.21875, while red and blue get about 0.0547.
  for (int c = 0; c < 3; ++c)
    base[c] = static_cast<float>(
        (std::cos((static_cast<double>(t) + offsets[c]) * omega) + 1) * 0.109375);
}

static void updateColour(const Swirl* swirl, Emitter* emitter, double g, double h) {
  float base[3];
  colourModeBase(swirl->colourMode, swirl->time, swirl->timeOffset, base);
  // Red carries two waves, so its ripple stays within -0.09375 to 0.15625; green and blue stay
  // within -0.03125 to 0.09375.
  float u = static_cast<float>(std::cos((3 * g + h) * 15) + 0.5);
  emitter->colour[0] = static_cast<float>((std::sin((h + g) * 7) + u) * 0.0625 + base[0]);
  emitter->colour[1] = static_cast<float>((std::sin(h + g) + 0.5) * 0.0625 + base[1]);
  emitter->colour[2] = static_cast<float>((std::cos((h + g) * 37) + 0.5) * 0.0625 + base[2]);
}

void updateEmitter(const Swirl* swirl, Emitter* emitter) {
  double g = static_cast<double>(kPathRate) * swirl->time;
  double h = emitter->phase * kTwoPi / 1800;
  updateColour(swirl, emitter, g, h);
  // The emitters travel at the base rate itself.
  placeOnPath(kEmitterPath, swirl->time, 1.0f, emitter->phase, emitter->position);
}
