// The built-in presets: a name picks a selector, a selector a list of swirls.
#pragma once

/// The five values a swirl is built from.
struct SwirlValues {
  int emitterCount;
  int colourMode;
  float puffGrowthRate;
  float attractorSpeed;
  double brightness;
};

struct PresetRow {
  const SwirlValues* swirls;  // in creation order
  int swirlCount;
};

/// The active preset's name; buildPreset makes it "water" when unset.
extern const char* presetName;

/// The selector for a name; "random" draws rand15() once; a name that
/// matches no row gets the default row's selector.
int presetSelector(const char* name);
/// The swirls of a selector; selectors not in the table give "classic".
PresetRow presetRow(int selector);
