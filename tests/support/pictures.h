// Pictures as the tests judge them: a PNG file read into plain bytes, the
// one rule for a lit pixel that every lit share, mean colour and "not
// black" check in the suite counts by, and the statistics drawn from them:
// colours over a rectangle, smoke's look, and the headless picture that a
// screen is compared with.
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

/// Mean colours of the lit pixels and their share of a picture or screen.
struct ScreenColours {
  double red = 0, green = 0, blue = 0;  // means over lit pixels
  double lit = 0;                       // fraction of pixels that are not black
  int width = 0, height = 0;
};
/// Some of it lit, and blue the strongest channel: the saver's smoke.
bool blueDominant(const ScreenColours& colours);
/// Smoke over a whole output: blue, and more than 5 % of it lit.
bool smokeSeen(const ScreenColours& colours);

/// The colours of a rectangle of an RGB picture (pixels, y down; clipped to
/// the picture).
ScreenColours pictureColours(const PngPicture& picture, int x, int y, int width, int height);
/// The colours of a PNG file (black when it cannot be read).
ScreenColours readPng(const std::string& path);
/// The same over a rectangle of it (pixels, y down; clipped to the picture).
ScreenColours readPngArea(const std::string& path, int x, int y, int width, int height);

/// Of the 2x2 pixel blocks (on even rows and columns) with anything lit,
/// the share whose four pixels are all the same colour: near 1 for a
/// picture drawn at half the resolution and doubled. -1 when unreadable.
double doubledBlockShare(const std::string& path);
/// The share of a PNG's pixels that are exactly this colour (-1 when
/// unreadable).
double shareOfColour(const std::string& path, int red, int green, int blue);

/// Whether a PNG is one colour all over (false when unreadable).
bool plainPicture(const std::string& path);

/// The lit share, from row `top` down, of the picture `wisps` (the program)
/// draws headless at this size after 250 frames (five seconds) on a fixed
/// clock and process id: what smoke over a whole output looks like. -1 when
/// it cannot be had. Each size is drawn once per test program.
double headlessLitShare(const std::string& wisps, int width, int height, int top = 0);
