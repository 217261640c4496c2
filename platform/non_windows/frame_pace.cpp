// The frame cap and the battery choice read strictly, and written back as
// options for another process.
#include "platform/non_windows/frame_pace.h"

#include "platform/non_windows/message_text.h"
#include "shell/frame_period.h"

unsigned pacePeriodMs(const FramePace& pace) {
  if (pace.fps == 0) return kFramePeriodMs;
  // Rounded up: a cap of N never draws more than N frames a second.
  return (1000 + pace.fps - 1) / pace.fps;
}

bool readFps(const std::string& value, const std::string& shown, unsigned* fps,
             std::string* error) {
  unsigned number = 0;
  bool digits = !value.empty() && value.size() <= 3;
  for (char c : value) {
    if (c < '0' || c > '9') digits = false;
    if (digits) number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (!digits || number < 1 || number > kMaxFps) {
    *error = shown + ": expected frames a second 1..240, got '" + printable(value) + "'";
    return false;
  }
  *fps = number;
  return true;
}

bool readBatteryPolicy(const std::string& value, BatteryPolicy* policy, std::string* error) {
  if (value == "run" || value == "pause") {
    *policy = value == "run" ? BatteryPolicy::Run : BatteryPolicy::Pause;
    return true;
  }
  *error = "--on-battery: expected run or pause, got '" + printable(value) + "'";
  return false;
}

std::vector<std::string> paceArguments(const FramePace& pace) {
  std::vector<std::string> arguments;
  if (pace.fps) arguments.insert(arguments.end(), {"--fps", std::to_string(pace.fps)});
  if (pace.onBattery != BatteryPolicy::Rules)
    arguments.insert(arguments.end(),
                     {"--on-battery", pace.onBattery == BatteryPolicy::Run ? "run" : "pause"});
  return arguments;
}
