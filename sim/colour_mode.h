// The colour modes: which base colour a swirl's emitters are given. Every
// 32-bit value is a mode; these are the ones with a name. Modes above
// kColourNoBase cycle as kColourCycle20s does; modes below 0 are fixed hues.
#pragma once

#include <cstdint>

enum ColourMode : int32_t {
  kColourRed = 0,
  kColourMagenta = 1,
  kColourBlue = 2,
  kColourCyan = 3,
  kColourGreen = 4,
  kColourYellow = 5,
  kColourCycle120s = 6,  // the first mode whose hue follows the swirl's clock
  kColourCycle20s = 7,
  kColourCycle4500ms = 8,
  kColourCycle1500ms = 9,
  kColourGrey = 10,
  kColourDarkGrey = 11,
  kColourNoBase = 12,
};
