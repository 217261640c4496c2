// The strict reading of a virtual-clock run's settings: every value is
// checked whole, within limits, and a bad one is echoed back safely.
#include "platform/non_windows/run_settings.h"

#include "platform/non_windows/message_text.h"

namespace {

// The casts to int and long further down rely on these limits, which all fit 32 bits.
const uint64_t kMaxSide = 8192;
const uint64_t kMaxFrames = 1000000;
const uint64_t kMaxTickMs = 60000;

bool parseUnsigned(const std::string& text, uint64_t limit, uint64_t* value) {
  // Leading zeros are accepted but count towards the 20 characters.
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    result = result * 10 + static_cast<uint64_t>(ch - '0');
    // Tested after each digit, so the next multiplication starts from at most the limit: even from
    // 4294967295 it reaches only 42949672959, far from overflowing 64 bits.
    if (result > limit) return false;
  }
  *value = result;
  return true;
}

bool parseSize(const std::string& text, int* width, int* height) {
  // The split is at the first x, so in "640x480x2" the height part is "480x2" and is refused for
  // its letter. Both sides are parsed into locals, which keeps a good width from being stored
  // beside a bad height.
  size_t x = text.find('x');
  uint64_t w = 0, h = 0;
  if (x == std::string::npos || !parseUnsigned(text.substr(0, x), kMaxSide, &w) ||
      !parseUnsigned(text.substr(x + 1), kMaxSide, &h) || w == 0 || h == 0)
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// SECONDS[.MMM]: whole seconds since 1970 (32-bit) and up to three digits of
// milliseconds, read as a decimal fraction.
bool parseClock(const std::string& text, uint64_t* ms) {
  size_t dot = text.find('.');
  uint64_t seconds = 0;
  // Without a dot, find gives npos and substr takes the whole text. ".5" is refused, since its
  // seconds part is empty.
  if (!parseUnsigned(text.substr(0, dot), 0xffffffffull, &seconds)) return false;
  uint64_t fraction = 0;
  if (dot != std::string::npos) {
    std::string digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 3 || !parseUnsigned(digits, 999, &fraction)) return false;
    // Scales by the number of digits written, so leading zeros count: "12.5" gives 500 and 12500
    // ms in all, while "12.05" goes from 5 to 50 and gives 12050 ms.
    for (size_t i = digits.size(); i < 3; ++i) fraction *= 10;
  }
  *ms = seconds * 1000 + fraction;
  return true;
}

std::string problem(const std::string& shown, const char* expected, const std::string& got) {
  return shown + ": expected " + expected + ", got '" + printable(got) + "'";
}

}  // namespace

bool isRunSetting(const std::string& key) {
  return key == "size" || key == "frames" || key == "tick" || key == "clock" || key == "pid";
}

// The key picks the parser and the limit. A field is assigned only after its value has passed, and
// error is written only on failure.
bool readRunSetting(const std::string& key, const std::string& value, const std::string& shown,
                    RunSettings* settings, std::string* error) {
  uint64_t number = 0;
  if (key == "size") {
    if (parseSize(value, &settings->width, &settings->height)) return true;
    *error = problem(shown, "WxH with each side 1..8192", value);
  } else if (key == "frames") {
    // parseUnsigned accepts 0, so the lower bound of 1 is tested here.
    if (parseUnsigned(value, kMaxFrames, &number) && number > 0) {
      settings->frames = static_cast<long>(number);
      return true;
    }
    *error = problem(shown, "a frame count 1..1000000", value);
  } else if (key == "tick") {
    if (parseUnsigned(value, kMaxTickMs, &number) && number > 0) {
      settings->tickMs = static_cast<long>(number);
      return true;
    }
    *error = problem(shown, "milliseconds 1..60000", value);
  } else if (key == "clock") {
    if (parseClock(value, &settings->clockMs)) {
      settings->clockGiven = true;
      return true;
    }
    *error = problem(shown, "SECONDS[.MMM] since 1970, seconds below 2^32", value);
  } else if (key == "pid") {
    // Here 0 is a valid value, and pidGiven tells a given 0 from the default.
    if (parseUnsigned(value, 0xffffffffull, &number)) {
      settings->pid = static_cast<uint32_t>(number);
      settings->pidGiven = true;
      return true;
    }
    *error = problem(shown, "a process id 0..4294967295", value);
  } else {
    *error = "unknown setting '" + printable(shown) + "'";
  }
  return false;
}
