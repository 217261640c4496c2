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
