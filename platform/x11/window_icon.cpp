// Reading the icon PNGs. The program draws its own icon at build time, so
// the icon cannot be inside the program; it is read once at start.
#include "platform/x11/window_icon.h"

#include <png.h>

#include <climits>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

const int kSizes[] = {16, 32, 48, 64};

std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<size_t>(length));
  size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash);
}

// One size, appended as _NET_WM_ICON wants it; false if the file is not there.
bool appendIcon(const std::string& file, int size, std::vector<unsigned long>* icon) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  if (static_cast<int>(image.width) != size || static_cast<int>(image.height) != size) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  icon->push_back(static_cast<unsigned long>(size));
  icon->push_back(static_cast<unsigned long>(size));
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    icon->push_back(static_cast<unsigned long>(pixels[i + 3]) << 24 |
                    static_cast<unsigned long>(pixels[i + 2]) << 16 |
                    static_cast<unsigned long>(pixels[i + 1]) << 8 | pixels[i]);
  return true;
}

}  // namespace

std::vector<unsigned long> readWindowIcon() {
  std::vector<unsigned long> icon;
  std::string here = programDirectory();
  if (here.empty()) return icon;
  for (int size : kSizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (!appendIcon(here + "/icons/" + name + "/wisps.png", size, &icon))
      appendIcon(here + "/" WISPS_ICON_THEME_FROM_PROGRAM "/" + name + "/apps/wisps.png", size,
                 &icon);
  }
  return icon;
}
