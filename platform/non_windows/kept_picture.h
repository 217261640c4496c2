// Keeping the picture across swaps on drivers and compositors that do not
// keep the back buffer: the presented picture is read before each swap and
// drawn back after it. Both window backends use it.
#pragma once

#include <cstdint>

struct KeptPicture {
  bool restoring;    // the buffer was found not to be kept (or copying is forced)
  uint8_t* pixels;   // the copy, at the window's size, made on first need
  int width;
  int height;
};

/// Reads the current back buffer into the copy; false when it cannot be had.
bool snapshotPicture(KeptPicture* picture, int width, int height);
/// Draws the copy back into the back buffer; the saver's GL state is kept.
void restorePicture(const KeptPicture* picture);
/// Frees the copy.
void releasePicture(KeptPicture* picture);

/// A window backend's own part of a swap: the swap itself, and whether the
/// back buffer it left is the last frame (the driver's buffer age is 1).
struct PictureSwap {
  bool (*swap)(void* surface);
  bool (*bufferKept)(void* surface);
  void* surface;
};

/// One swap that keeps the picture at `width` x `height`: copied across it
/// once copying is forced (`always`) or was found needed; found out after
/// the first swap that loses the picture, and copied from the next on.
/// What the swap returned.
bool swapKeepingPicture(KeptPicture* picture, bool always, int width, int height,
                        const PictureSwap& swap);
