// The options of `wisps --headless`.
#pragma once
#include "shell/frame_period.h"


#include <cstdint>
#include <string>

struct HeadlessOptions {
  int width = 1280;
  int height = 720;
  long frames = 250;
  long tickMs = kFramePeriodMs;
  bool clockGiven = false;
  uint64_t clockMs = 0;  // the virtual wall clock at creation
  bool pidGiven = false;
  uint32_t pid = 0;
  std::string png = "wisps.png";
  std::string sequenceDir;  // empty: no sequence
  std::string webp;         // an animated WebP of every frame; empty: none
  bool digest = false;      // print the digest of what reached OpenGL
};

/// Parses argv[first..argc); on failure returns false with a one-line error.
bool parseHeadlessOptions(int argc, char** argv, int first, HeadlessOptions* options,
                          std::string* error);
/// The usage text of the headless options.
const char* headlessUsage();
