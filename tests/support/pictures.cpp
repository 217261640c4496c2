// The suite's one PNG reader, through libpng's simplified API: every
// picture a test compares (headless files, compositor screenshots, the
// icons) comes in through here.
#include "pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unistd.h>

// The picture is emptied first and filled only after the last libpng call has succeeded, so a file
// that breaks off halfway leaves no size without pixels.
bool readPngFile(const std::string& path, PngPicture* picture, PngLayout layout) {
  *picture = PngPicture{};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two libpng calls: the first has read the header, and PNG_IMAGE_SIZE and the
  // second go by this format, whatever the file itself holds. That gives 3 bytes a pixel for Rgb,
  // 4 for Argb.
  image.format = layout == PngLayout::Argb ? PNG_FORMAT_ARGB : PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which the index arithmetic below relies
  // on.
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->bytes = std::move(bytes);
  return true;
}

bool blueDominant(const ScreenColours& colours) {
  return colours.lit > 0.01 && colours.blue > colours.red && colours.blue > colours.green;
}

bool smokeSeen(const ScreenColours& colours) { return blueDominant(colours) && colours.lit > 0.05; }

// Packs each pixel into one integer, so that a block is compared with three equality tests. An odd
// last row or column belongs to no block and is left out. A picture with nothing lit gives -1 too,
// as there is no share to take.
double doubledBlockShare(const std::string& path) {
  PngPicture picture;
  if (!readPngFile(path, &picture)) return -1;
  size_t width = picture.width, stride = width * 3;
  auto pixel = [&](size_t x, size_t y) {
    const uint8_t* p = &picture.bytes[y * stride + x * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  auto lit = [](int rgb) { return isLit(rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff); };
  double blocks = 0, doubled = 0;
  for (size_t y = 0; y + 1 < static_cast<size_t>(picture.height); y += 2) {
    for (size_t x = 0; x + 1 < width; x += 2) {
      int a = pixel(x, y), b = pixel(x + 1, y), c = pixel(x, y + 1), d = pixel(x + 1, y + 1);
      if (!lit(a) && !lit(b) && !lit(c) && !lit(d)) continue;
      blocks += 1;
      if (a == b && a == c && a == d) doubled += 1;
    }
  }
  return blocks > 0 ? doubled / blocks : -1;
}

ScreenColours readPng(const std::string& path) { return readPngArea(path, 0, 0, 1 << 30, 1 << 30); }

ScreenColours readPngArea(const std::string& path, int x, int y, int width, int height) {
  PngPicture picture;
  if (!readPngFile(path, &picture)) return ScreenColours{};
  return pictureColours(picture, x, y, width, height);
}

ScreenColours pictureColours(const PngPicture& picture, int x, int y, int width, int height) {
  ScreenColours colours;
  // The width is cut to the picture's before x is added, so the 1 << 30 that readPng passes cannot
  // overflow. The right edge is taken before x is raised to 0: x = -5 and width 20 on a picture
  // 100 wide cover columns 0 to 14.
  int right = std::min<int>(picture.width, x + std::min(width, picture.width));
  int bottom = std::min<int>(picture.height, y + std::min(height, picture.height));
  x = std::max(x, 0), y = std::max(y, 0);
  // Nothing of the rectangle lies in the picture: all zeros go back, and the division by the area
  // below never meets 0.
  if (right <= x || bottom <= y) return colours;
  colours.width = right - x;
  colours.height = bottom - y;
  double lit = 0;
  for (int row = y; row < bottom; ++row) {
    for (int column = x; column < right; ++column) {
      // Three bytes a pixel, so the picture must have been read as Rgb.
      const uint8_t* p = &picture.bytes[(static_cast<size_t>(row) * picture.width + column) * 3];
      int r = p[0], g = p[1], b = p[2];
      if (!isLit(r, g, b)) continue;
      lit += 1;
      colours.red += r, colours.green += g, colours.blue += b;
    }
  }
  // The means divide by the lit pixels, the share by the whole area: 50 lit pixels in a 10 x 20
  // rectangle give 0.25, however dark the rest is.
  if (lit > 0) colours.red /= lit, colours.green /= lit, colours.blue /= lit;
  colours.lit = lit / (static_cast<double>(colours.width) * colours.height);
  return colours;
}

double shareOfColour(const std::string& path, int red, int green, int blue) {
  PngPicture picture;
  if (!readPngFile(path, &picture) || picture.bytes.empty()) return -1;
  const std::vector<uint8_t>& rgb = picture.bytes;
  size_t same = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] == red && rgb[i + 1] == green && rgb[i + 2] == blue) ++same;
  return same / (rgb.size() / 3.0);
}

bool plainPicture(const std::string& path) {
  PngPicture picture;
  if (!readPngFile(path, &picture) || picture.bytes.size() < 3) return false;
  const std::vector<uint8_t>& rgb = picture.bytes;
  // Every later pixel is held against the first, so the first difference settles it; a single
  // pixel counts as plain.
  for (size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
  return true;
}

double headlessLitShare(const std::string& wisps, int width, int height, int top) {
  static std::map<std::tuple<int, int, int>, double> drawn;
  auto known = drawn.find({width, height, top});
  if (known != drawn.end()) return known->second;
  double share = -1;
  char pattern[] = "/tmp/wisps-headless-XXXXXX";
  if (!mkdtemp(pattern)) return share;
  std::string png = std::string(pattern) + "/headless.png";
  std::string command = "'" + wisps + "' --headless --size " + std::to_string(width) + "x" +
                        std::to_string(height) + " --clock 1766000000.000 --pid 1 --frames 250 --png '" + png +
                        "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) share = readPngArea(png, 0, top, width, height - top).lit;
  // The file goes first, since rmdir removes only an empty folder.
  unlink(png.c_str());
  rmdir(pattern);
  // A run that failed is remembered as -1 as well, so it is not tried again for the same size and
  // top; only a failed mkdtemp leaves no entry.
  return drawn[{width, height, top}] = share;
}
