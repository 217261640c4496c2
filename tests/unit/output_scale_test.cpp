// The Wayland saver surface's size arithmetic: the logical size it is
// placed at, the integer scale of the outputs it is on, and the buffer's
// pixels from the fractional or the integer scale.
#include "platform/wayland/output_scale.h"

#include <gtest/gtest.h>

namespace {

WaylandOutput output(int scale, int width, int height, bool gone = false) {
  WaylandOutput place{};
  place.scale = scale;
  place.width = width;
  place.height = height;
  place.gone = gone;
  return place;
}

TEST(OutputScale, BufferPixelsFromTheFractionalElseTheIntegerScale) {
  const struct {
    int width, height, scale120, scale, pixelWidth, pixelHeight;
  } cases[] = {
      {1280, 720, 0, 1, 1280, 720},      // nothing said: the logical size
      {1280, 720, 0, 2, 2560, 1440},     // integer scale only
      {1280, 720, 180, 2, 1920, 1080},   // 1.5, which wins over the integer 2
      {1280, 720, 120, 2, 1280, 720},    // 1.0 told is 1.0, whatever the integer scale
      {1366, 768, 150, 1, 1708, 960},    // 1.25: 1707.5 rounds up
      {1001, 999, 162, 1, 1351, 1349},   // 1.35: 1351.35 and 1348.65 round to nearest
      {853, 480, 270, 3, 1919, 1080},    // 2.25: 1919.25 down
  };
  for (const auto& c : cases) {
    int width = 0, height = 0;
    bufferPixelSize(c.width, c.height, c.scale120, c.scale, &width, &height);
    EXPECT_EQ(width, c.pixelWidth) << c.width << "x" << c.height << " at " << c.scale120;
    EXPECT_EQ(height, c.pixelHeight) << c.width << "x" << c.height << " at " << c.scale120;
  }
}

TEST(OutputScale, IntegerScaleOfTheOutputsTheSurfaceIsOn) {
  WaylandOutput outputs[] = {output(1, 1920, 1080), output(2, 3840, 2160), output(3, 900, 600, true),
                             output(1, 800, 600)};
  const struct {
    unsigned entered;
    int covered;
    int scale;
  } cases[] = {
      {0b0001, -1, 1},  // on the first only
      {0b0011, -1, 2},  // across two: the larger
      {0b0101, -1, 1},  // a gone output does not count
      {0b0000, 0, 1},   // on none yet: the covered output's
      {0b0000, 1, 2},
      {0b0000, -1, 2},  // a window on none yet: the largest there is, gone ones aside
      {0b1000, 1, 1},   // once on one, the covered output does not matter
  };
  for (const auto& c : cases)
    EXPECT_EQ(integerScale(outputs, 4, c.entered, c.covered), c.scale)
        << "entered " << c.entered << " covering " << c.covered;
  WaylandOutput onlyGone[] = {output(2, 800, 600, true)};
  EXPECT_EQ(integerScale(onlyGone, 1, 0, -1), 1);
  EXPECT_EQ(integerScale(outputs, 0, 0, -1), 1);
}

TEST(OutputScale, PlacedAtTheConfigureElseTheOutputElseTheWindowsOwnSize) {
  WaylandOutput scaled = output(2, 3840, 2160);
  WaylandOutput logical = output(1, 2560, 1440);
  logical.logicalWidth = 1707;  // xdg-output's word wins over mode / scale
  logical.logicalHeight = 960;
  WaylandOutput unknown = output(1, 0, 0);
  const struct {
    int configuredWidth, configuredHeight;
    const WaylandOutput* covered;
    bool known;
    int width, height;
  } cases[] = {
      {800, 600, &scaled, true, 800, 600},   // what the compositor asked
      {800, 600, nullptr, true, 800, 600},
      {0, 0, &scaled, true, 1920, 1080},     // full screen's first configure: the output's
      {0, 0, &logical, true, 1707, 960},
      {800, 0, &scaled, true, 1920, 1080},   // half a size is no size
      {0, 0, nullptr, true, kDefaultSaverWidth, kDefaultSaverHeight},  // a window chooses
      {0, 0, &unknown, false, 0, 0},         // an output not yet described
  };
  for (const auto& c : cases) {
    int width = -1, height = -1;
    EXPECT_EQ(placedSize(c.configuredWidth, c.configuredHeight, c.covered, &width, &height), c.known)
        << c.configuredWidth << "x" << c.configuredHeight;
    if (!c.known) continue;
    EXPECT_EQ(width, c.width) << c.configuredWidth << "x" << c.configuredHeight;
    EXPECT_EQ(height, c.height) << c.configuredWidth << "x" << c.configuredHeight;
  }
}

}  // namespace
