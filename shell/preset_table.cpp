// The PresetTable. Only "water" is ever built by the saver itself; the other
// rows are reached by setting the preset name before the first creation.
#include "shell/preset_table.h"

#include "base/random.h"

#include <cstring>

// Turns a preset name into a number and the number into a row of swirl values, kept in constant
// tables. An unknown name and an unknown number both end at the classic row.
static const int kClassicSelector = 5;

static constexpr SwirlValues kWaterSwirl = {1, kColourBlue, 100.0f, 2.0f, 2.0};
static const SwirlValues kWater[] = {kWaterSwirl, kWaterSwirl, kWaterSwirl,
                                     kWaterSwirl, kWaterSwirl, kWaterSwirl,
                                     kWaterSwirl, kWaterSwirl, kWaterSwirl};
static const SwirlValues kFire[] = {{12, kColourCycle120s, 10000.0f, 0.0f, 1.0}};
static const SwirlValues kPsychedelic[] = {{10, kColourCycle1500ms, 200.0f, 2.0f, 1.0}};
static const SwirlValues kRgb[] = {{3, kColourRed, 100.0f, 0.8f, 1.0},
                                   {3, kColourGreen, 100.0f, 0.8f, 1.0},
                                   {3, kColourBlue, 100.0f, 0.8f, 1.0}};
static const SwirlValues kBinary[] = {{16, kColourCycle4500ms, 1000.0f, 0.5f, 1.0},
                                      {16, kColourCycle4500ms, 1000.0f, 1.5f, 1.0}};
static const SwirlValues kClassic[] = {{5, kColourCycle4500ms, 10000.0f, 1.0f, 1.0}};
static const SwirlValues kInsane[] = {{64, kColourCycle4500ms, 1000.0f, 0.5f, 0.5}};

struct NamedSelector {
  const char* name;
  int selector;
};

// Compared in this order; "random" comes first.
static const NamedSelector kNames[] = {
    {"water", 0}, {"fire", 1}, {"psychedelic", 2}, {"rgb", 3},
    {"binary", 4}, {"classic", 5}, {"insane", -1},
};

int presetSelector(const char* name) {
  // Gives 0 to 5, so "random" never picks insane, whose selector is -1. Only this name uses up a
  // random draw.
  if (std::strcmp(name, "random") == 0) return rand15() % 6;
  // The match is exact and case-sensitive: "Water" falls through to classic.
  for (const NamedSelector& entry : kNames)
    if (std::strcmp(name, entry.name) == 0) return entry.selector;
  return kClassicSelector;
}

// The count comes from the array's type, so a swirl added to a table is counted without further
// change; kRgb gives 3.
template <int N>
static PresetRow rowOf(const SwirlValues (&swirls)[N]) {
  return PresetRow{swirls, N};
}

PresetRow presetRow(int selector) {
  switch (selector) {
    case 0: return rowOf(kWater);
    case 1: return rowOf(kFire);
    case 2: return rowOf(kPsychedelic);
    case 3: return rowOf(kRgb);
    case 4: return rowOf(kBinary);
    case -1: return rowOf(kInsane);
    // Takes selector 5 as well as numbers without a row.
    default: return rowOf(kClassic);
  }
}
