// The suite's one PNG reader, through libpng's simplified API: every
// picture a test compares (headless files, compositor screenshots, the
// icons) comes in through here.
#include "pictures.h"

#include <png.h>

bool readPngFile(const std::string& path, PngPicture* picture, PngLayout layout) {
  *picture = PngPicture{};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = layout == PngLayout::Argb ? PNG_FORMAT_ARGB : PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->bytes = std::move(bytes);
  return true;
}
