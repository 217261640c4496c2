// The per-frame cycle: how long since the last frame, how much of the kept
// picture to fade, and how bright this frame's puffs are.
#pragma once

struct FrameTiming {
  double frameInterval;   // seconds since the previous frame, 0.0 on the first
  float fadeAlpha;        // opacity of the black fade rectangle
  double brightnessBase;  // 10 x interval^0.75, before a swirl's brightness
};

/// Measures the interval to `now` and records `now` as the previous frame
/// (the saver state's previousFrameTime).
FrameTiming advanceFrameClock(double now);
