// Window ids as users, xwininfo and xscreensaver write them.
#include "platform/x11/window_ids.h"

#include "platform/non_windows/message_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool parseWindowId(const char* text, unsigned long* id) {
  // strtoull skips leading space and accepts a sign, wrapping a negative number round to a
  // positive one, so both are refused before it runs.
  if (!text || !*text || *text == '-' || *text == '+' || std::isspace(static_cast<unsigned char>(*text)))
    return false;
  // Base 10 rather than 0 keeps a leading zero from meaning octal: "010" is ten.
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
  }
  errno = 0;
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text, &end, base);
  // Stopping short of the end refuses "12ab", and 0x100000000 is one past the range; a refusal
  // leaves *id untouched.
  if (errno != 0 || *end != '\0' || end == text || parsed == 0 || parsed > 0xffffffffull)
    return false;
  *id = static_cast<unsigned long>(parsed);
  return true;
}

bool parseXscreensaverWindow(const char* value, unsigned long* id, std::string* why) {
  if (parseWindowId(value, id)) return true;
  *why = "XSCREENSAVER_WINDOW is not a window id: '" + printable(value ? value : "") + "'";
  return false;
}
