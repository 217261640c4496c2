// An animated WebP of the headless run: one frame per tick, each lasting
// the tick, looping forever. Lossless: the darkening trails are gradients of
// a few levels, which any lossy setting bands; lossless keeps every pixel
// the saver drew, so the same run gives the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct WebPAnimEncoder;
struct WebPData;

struct WebpAnimation {
  WebPAnimEncoder* encoder;
  int width;
  int height;
  int timestampMs;             // where the next frame starts
  std::vector<uint8_t> rows;   // one frame turned top row first, reused
};

/// Starts an animation of frames this size; false when libwebp cannot.
bool beginWebp(WebpAnimation* animation, int width, int height);
/// Adds a frame (RGBA, bottom row first, alpha ignored) shown for
/// `durationMs`. False when it cannot be encoded.
bool addWebpFrame(WebpAnimation* animation, const uint8_t* rgbaBottomUp, int durationMs);
/// Assembles the file and writes it; false with the errno of a failed
/// write in `writeError` (0 when assembling failed).
bool finishWebp(WebpAnimation* animation, FILE* file, int* writeError);
/// Frees the encoder, finished or not.
void endWebp(WebpAnimation* animation);
