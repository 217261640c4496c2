// An animated WebP of the headless run, written frame by frame into a file
// as the run goes on, so a long run needs no more memory than a short one.
// One frame per tick, each lasting the tick, looping forever. Lossless: the
// darkening trails are gradients of a few levels, which any lossy setting
// bands; lossless keeps every pixel the saver drew, so the same run gives
// the same bytes.
#pragma once

#include <cstdint>
#include <vector>

struct WebpAnimation {
  int fd = -1;                  // where the chunks go; seekable, not owned
  int width = 0;
  int height = 0;
  uint64_t size = 0;            // bytes written so far
  uint64_t durationAt = 0;      // where the last frame's duration is stored
  uint32_t lastDurationMs = 0;  // the last frame's duration, grown by repeats
  long frames = 0;              // frames stored (a repeat only grows the last)
  bool alpha = false;           // some frame leaves pixels of the one before
  std::vector<uint32_t> shown;  // the canvas after the frames so far, ARGB
  std::vector<uint32_t> next;   // the frame being added, ARGB, top row first
  std::vector<uint32_t> patch;  // the rectangle being encoded
  std::vector<uint8_t> coded;   // the rectangle encoded
};

/// How adding or finishing ended.
enum class WebpEnd { Done, EncodeFailed, WriteFailed, TooLarge };

/// Starts an animation of frames this size in `fd` (an empty file that can
/// be written at any offset). False with the errno of a failed write.
bool beginWebp(WebpAnimation* animation, int fd, int width, int height, int* writeError);
/// Adds a frame (RGBA, bottom row first, alpha ignored) shown for
/// `durationMs`; `writeError` is the errno of a failed write.
WebpEnd addWebpFrame(WebpAnimation* animation, const uint8_t* rgbaBottomUp, int durationMs,
                     int* writeError);
/// Fills in the header for the frames written: the file is complete.
bool finishWebp(WebpAnimation* animation, int* writeError);
/// Frees the frame buffers; the file is the caller's.
void endWebp(WebpAnimation* animation);
