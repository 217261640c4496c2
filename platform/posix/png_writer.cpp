// writePng over libpng; no time chunk, so the same pixels give the same bytes.
#include "platform/posix/png_writer.h"

#include <png.h>

#include <csetjmp>

bool writePng(FILE* file, int width, int height, const uint8_t* rgbaBottomUp) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte of each texel
  for (int row = height - 1; row >= 0; --row)
    png_write_row(png, const_cast<png_bytep>(rgbaBottomUp + static_cast<size_t>(row) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fflush(file) == 0 && !ferror(file);
}
