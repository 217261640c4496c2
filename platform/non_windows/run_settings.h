// The settings of a run on the virtual clock, which `wisps --headless` takes
// as options and the web page from its address: one strict reading of each
// value, and one message text for a bad one.
#pragma once

#include "platform/non_windows/default_size.h"
#include "shell/frame_period.h"

#include <cstdint>
#include <string>

struct RunSettings {
  int width = kDefaultSaverWidth;
  int height = kDefaultSaverHeight;
  long frames = 250;
  long tickMs = kFramePeriodMs;
  bool clockGiven = false;
  uint64_t clockMs = 0;  // the virtual wall clock at creation
  bool pidGiven = false;
  uint32_t pid = 0;
};

/// Whether `key` (size, frames, tick, clock or pid, no dashes) is a setting.
bool isRunSetting(const std::string& key);
/// Reads the whole of `value` into the setting `key`; false, leaving the
/// settings as they were, with "SHOWN: expected ..., got '...'" where SHOWN
/// is the name as the user wrote it ("--size", "size").
bool readRunSetting(const std::string& key, const std::string& value, const std::string& shown,
                    RunSettings* settings, std::string* error);
