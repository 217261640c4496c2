// The extension's mode on the command line: a window size, each side
// 1 to 16384 pixels, digits only.
#include "platform/linux/gnome_background.h"

#include "platform/non_windows/message_text.h"

namespace {

const char* const kOption = "--gnome-background";
const long kLargestSide = 16384;

bool side(const std::string& text, int* value) {
  // Five characters are enough for 16384 and keep the sum at 99999 or less, so it cannot overflow.
  // Leading zeros count: "00800" is 800, "000800" is refused.
  if (text.empty() || text.size() > 5) return false;
  long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > kLargestSide) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

// The "=" is part of the prefix, so a longer option that merely starts with the same letters does
// not match.
bool isGnomeBackground(const std::string& first) {
  return first == kOption || first.rfind(std::string(kOption) + "=", 0) == 0;
}

// Needs an argv[1] that isGnomeBackground accepts; `window` is written only on success.
bool parseGnomeBackground(int argc, char** argv, GnomeBackgroundSize* window, std::string* error) {
  std::string first = argv[1];
  std::string size;
  int next = 2;
  if (first == kOption) {
    if (argc < 3) {
      *error = "missing WIDTHxHEIGHT after --gnome-background";
      return false;
    }
    size = argv[next++];
  } else {
    size = first.substr(first.find('=') + 1);
  }
  // Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "1x2x3" leaves "2x3", which
  // side() refuses.
  size_t cross = size.find('x');
  int width = 0, height = 0;
  if (cross == std::string::npos || !side(size.substr(0, cross), &width) ||
      !side(size.substr(cross + 1), &height)) {
    *error = "not a window size for --gnome-background: '" + printable(size) +
             "' (WIDTHxHEIGHT, 1 to 16384 each)";
    return false;
  }
  // `next` is 3 after the two-argument form, 2 after the "=" form.
  if (next < argc) {
    *error = "unexpected argument '" + printable(argv[next]) + "' (see --help)";
    return false;
  }
  window->width = width;
  window->height = height;
  return true;
}
