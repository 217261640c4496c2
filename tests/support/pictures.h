// Pictures as the tests judge them: a PNG file read into plain bytes, and
// the one rule for a lit pixel that every lit share, mean colour and
// "not black" check in the suite counts by.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Anything at or below this channel sum is black to a viewer: what a
// compositor's rounding or a dim fringe leaves, not smoke.
constexpr int kLitChannelSum = 12;

inline bool isLit(int red, int green, int blue) { return red + green + blue > kLitChannelSum; }

struct PngPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // top row first, 3 bytes a pixel (4 for Argb)
};

enum class PngLayout { Rgb, Argb };

/// Reads an 8-bit PNG into `picture`; false, with an empty picture, when the
/// file is missing or not a PNG.
bool readPngFile(const std::string& path, PngPicture* picture, PngLayout layout = PngLayout::Rgb);
