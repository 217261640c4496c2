// Escaping echoed text and reporting on the standard streams.
#include "platform/non_windows/message_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Builds message text and writes it to stderr; report prints what it is given unescaped, so
// callers pass echoed text through printable first.
std::string printable(const std::string& text) {
  std::string shown;
  // Unsigned, because a signed char would make UTF-8 bytes negative and the test below 0x20 would
  // escape them.
  for (unsigned char c : text) {
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);  // UTF-8 bytes pass: names may be in any script
    }
  }
  return shown;
}

void report(const std::string& message) { std::fprintf(stderr, "wisps: %s\n", message.c_str()); }

bool finishStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  // An earlier failed write can leave only the stream's error flag set, with errno still 0 here;
  // EIO then stands in as the reason.
  int why = errno ? errno : EIO;
  report(std::string("cannot write to standard output: ") + std::strerror(why));
  return false;
}
