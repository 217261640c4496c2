// parseSaverSwitches.
#include "platform/win32/saver_switches.h"

namespace {

const char* skipSeparators(const char* text) {
  while (*text == ' ' || *text == '-' || *text == '/') ++text;
  return text;
}

// A decimal handle, after any spaces (and a ':' where the mode allows one).
bool readHandle(const char* text, bool colonAllowed, uint32_t* handle) {
  if (colonAllowed && *text == ':') ++text;
  while (*text == ' ') ++text;
  // At least one digit is needed; otherwise *handle keeps its old value.
  if (*text < '0' || *text > '9') return false;
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    // Tested after each digit, so value stays within 32 bits before the next multiplication and
    // cannot overflow 64: 4294967295 passes, 4294967296 fails.
    if (value > 0xffffffffull) return false;
  }
  *handle = static_cast<uint32_t>(value);
  // Whatever follows the digits is ignored: "12x" reads as 12.
  return true;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

SaverCommand parseSaverSwitches(const char* arguments) {
  SaverCommand command{SaverSwitch::Invalid, false, 0};
  // Null reads as an empty line, which gives Configure.
  const char* text = skipSeparators(arguments ? arguments : "");
  char mode = lowered(*text);
  if (mode != '\0') ++text;
  switch (mode) {
    case 's':
      command.mode = SaverSwitch::FullScreen;
      break;
    case 'p':
    case 'l':
      command.mode = SaverSwitch::Preview;
      // Preview stands even when no number can be read; only hasHandle tells.
      command.hasHandle = readHandle(text, true, &command.handle);
      break;
    case '\0':
      command.mode = SaverSwitch::Configure;
      break;
    case 'c':
      command.mode = SaverSwitch::Configure;
      // The colon must come directly after the letter: "/c:12" yields a handle, "/c 12" does not,
      // though readHandle would skip the space.
      command.hasHandle = *text == ':' && readHandle(text, true, &command.handle);
      break;
    case 'a':
      command.mode = SaverSwitch::ChangePassword;
      command.hasHandle = readHandle(text, false, &command.handle);
      break;
    default:
      break;
  }
  return command;
}
