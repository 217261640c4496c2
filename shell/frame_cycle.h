// The per-frame cycle: how long since the last frame, how much of the kept
// picture to fade, and how bright this frame's puffs are.
#pragma once

/// nowSeconds at the previous frame; -1.0 before the first.
extern double previousFrameTime;
/// The puff texture has yet to be built.
extern bool texturePending;

struct FrameTiming {
  double frameInterval;   // seconds since the previous frame, 0.0 on the first
  float fadeAlpha;        // opacity of the black fade rectangle
  double brightnessBase;  // 10 x interval^0.75, before a swirl's brightness
};

/// Measures the interval to `now` and records `now` as the previous frame.
FrameTiming advanceFrameClock(double now);
