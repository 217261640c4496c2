// The headless host: the saver's whole life on an off-screen surface, on a
// virtual clock, ending in a PNG.
#pragma once

#include "platform/headless/headless_options.h"

/// Runs the saver as the options say; returns the process exit code
/// (0 done, 1 no OpenGL, 2 bad output path) after one line of report.
int runHeadless(const HeadlessOptions& options);
