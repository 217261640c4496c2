// writePng over libpng; no time chunk, so the same pixels give the same bytes.
#include "platform/headless/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>

namespace {

struct PngSink {
  FILE* file;
  int error;  // errno of the first failed write
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, length, sink->file) == length) return;
  sink->error = errno ? errno : EIO;
  png_error(png, "write failed");
}

void flushBytes(png_structp png) {
  PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fflush(sink->file) == 0) return;
  sink->error = errno ? errno : EIO;
  png_error(png, "write failed");
}

// libpng's own messages would be a second line; the caller says what failed.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

}  // namespace

bool writePng(FILE* file, int width, int height, const uint8_t* rgbaBottomUp, int* writeError) {
  PngSink sink{file, 0};
  *writeError = 0;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *writeError = sink.error;
    return false;
  }
  png_set_write_fn(png, &sink, writeBytes, flushBytes);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte of each texel
  for (int row = height - 1; row >= 0; --row)
    png_write_row(png, const_cast<png_bytep>(rgbaBottomUp + static_cast<size_t>(row) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  errno = 0;
  if (std::fflush(file) == 0 && !std::ferror(file)) return true;
  *writeError = errno ? errno : EIO;
  return false;
}
