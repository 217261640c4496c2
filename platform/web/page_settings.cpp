// The page's query string read into its settings: split at '&', each name
// and value decoded ('+' a space, %XX a byte), the run's settings handed to
// the reader `--headless` uses, so both say the same of a bad value.
#include "platform/web/page_settings.h"

#include "platform/non_windows/message_text.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' not followed by two hex digits stays as it is, as URLSearchParams keeps it.
std::string decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
               hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool readPageSettings(const std::string& query, PageSettings* settings, std::string* error) {
  *settings = PageSettings{};
  size_t at = !query.empty() && query[0] == '?' ? 1 : 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;  // "a=1&&b=2", a trailing '&'
    size_t equals = pair.find('=');
    std::string name = decoded(pair.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : decoded(pair.substr(equals + 1));
    if (isRunSetting(name)) {
      if (!readRunSetting(name, value, name, &settings->run, error)) return false;
      settings->virtualRun = true;
    } else if (name == "preserve") {
      if (value != "0" && value != "1") {
        *error = "preserve: expected 0 or 1, got '" + printable(value) + "'";
        return false;
      }
      settings->keepBuffer = value == "1";
    } else if (name == "fps") {
      if (!readFps(value, name, &settings->pace.fps, error)) return false;
    }
    // Other names are left alone: links gain their own (utm_source, fbclid)
    // on the way, and the smoke should still come.
  }
  if (settings->virtualRun && settings->pace.fps) {
    *error = "fps is for the live saver; a run on the virtual clock is timed by tick";
    return false;
  }
  return true;
}
