// How fast a live saver draws and what it does on battery, as the user
// asked (--fps, --on-battery; ?fps= on the page): the strict reading of
// each value, the frame period it gives, and the arguments that carry it
// to a saver in another process.
#pragma once

#include <string>
#include <vector>

/// --on-battery: the power rules (the default), as on mains, or paused.
enum class BatteryPolicy { Rules, Run, Pause };

struct FramePace {
  unsigned fps = 0;  // 0: the saver's own timer (20 ms, 50 frames a second)
  BatteryPolicy onBattery = BatteryPolicy::Rules;
};

const unsigned kMaxFps = 240;

/// The frame period for `pace`: the saver's own when no cap is asked,
/// else 1000/fps milliseconds, rounded, at least 1.
unsigned pacePeriodMs(const FramePace& pace);
/// Reads a whole frame rate, 1..240; false with "SHOWN: expected ..., got
/// '...'" where SHOWN is the name as the user wrote it.
bool readFps(const std::string& value, const std::string& shown, unsigned* fps,
             std::string* error);
/// Reads run or pause.
bool readBatteryPolicy(const std::string& value, BatteryPolicy* policy, std::string* error);
/// The options that ask for `pace` again ("--fps", "10", ...), none for
/// the defaults.
std::vector<std::string> paceArguments(const FramePace& pace);
