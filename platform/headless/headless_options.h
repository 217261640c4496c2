// The options of `wisps --headless`.
#pragma once
#include "platform/non_windows/run_settings.h"

#include <string>

// The run's settings, and where its pictures go.
struct HeadlessOptions : RunSettings {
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
