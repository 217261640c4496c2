// Pure arithmetic over what the compositor said of its outputs; the saver
// surface (saver_surface.cpp) feeds it and acts on the answer.
#include "platform/wayland/output_scale.h"

#include <algorithm>
#include <cmath>

bool placedSize(int configuredWidth, int configuredHeight, const WaylandOutput* covered,
                int* width, int* height) {
  *width = configuredWidth;
  *height = configuredHeight;
  // One zero drops both values: 800x0 in full screen takes the output's whole logical size, not a
  // width of 800.
  if (*width > 0 && *height > 0) return true;
  if (!covered) {
    *width = kDefaultSaverWidth;
    *height = kDefaultSaverHeight;
    return true;
  }
  return logicalOutputSize(*covered, width, height);
}

int integerScale(const WaylandOutput* outputs, int count, unsigned entered, int covered) {
  int scale = 0;
  // Bit i stands for outputs[i]: with bits 0 and 2 set and scales 1, 2 and 3, the answer is 3.
  for (int i = 0; i < count; ++i)
    if (entered & (1u << i) && !outputs[i].gone) scale = std::max(scale, outputs[i].scale);
  if (scale > 0) return scale;
  if (covered >= 0) return outputs[covered].scale;
  for (int i = 0; i < count; ++i)
    if (!outputs[i].gone) scale = std::max(scale, outputs[i].scale);
  return scale > 0 ? scale : 1;
}

void bufferPixelSize(int width, int height, int scale120, int scale, int* pixelWidth,
                     int* pixelHeight) {
  // Each side is rounded separately to the nearest pixel: 1707x960 at 150 (a scale of 1.25) gives
  // 2133.75 and 1200, so a buffer of 2134x1200. The integer scale is then ignored.
  if (scale120 > 0) {
    *pixelWidth = static_cast<int>(std::lround(width * scale120 / 120.0));
    *pixelHeight = static_cast<int>(std::lround(height * scale120 / 120.0));
    return;
  }
  *pixelWidth = width * scale;
  *pixelHeight = height * scale;
}
