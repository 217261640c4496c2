// What the page's address asks for: a virtual-clock run with the settings
// `wisps --headless` takes (size, clock, pid, tick, frames), read by the
// same strict rules, or the live saver; and the tests' preserve=0.
#pragma once

#include "platform/non_windows/frame_pace.h"
#include "platform/non_windows/run_settings.h"

#include <string>

struct PageSettings {
  bool virtualRun = false;  // any run setting given: the run on its virtual clock
  RunSettings run;
  bool keepBuffer = true;   // preserve=0: the drawing buffer is not kept (tests compare)
  FramePace pace;           // fps=N: the live saver's cap
};

/// Reads a query string ("?a=b&c=d", the "?" optional, decoded as browsers
/// decode forms); false with one line of reason at the first bad value of
/// one of the page's settings. Names the page does not take are ignored.
bool readPageSettings(const std::string& query, PageSettings* settings, std::string* error);
