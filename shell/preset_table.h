// The built-in presets: a name picks a selector, a selector a list of swirls.
#pragma once

#include "sim/colour_mode.h"

/// The five values a swirl is built from.
struct SwirlValues {
  int emitterCount;
  ColourMode colourMode;
  float puffGrowthRate;
  float attractorSpeed;
  double brightness;
};

struct PresetRow {
  const SwirlValues* swirls;  // in creation order
  int swirlCount;
};

/// The selector for a name; "random" draws rand15() once; a name that
/// matches no row gets the default row's selector.
int presetSelector(const char* name);
/// The swirls of a selector; selectors not in the table give "classic".
PresetRow presetRow(int selector);
