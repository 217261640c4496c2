// Parsing of the headless options, strict: every value is checked whole.
#include "platform/headless/headless_options.h"

#include "platform/posix/message_text.h"

static const long kMaxSide = 8192;
static const long kMaxFrames = 1000000;
static const long kMaxTickMs = 60000;

static bool parseUnsigned(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    result = result * 10 + static_cast<uint64_t>(ch - '0');
    if (result > limit) return false;
  }
  *value = result;
  return true;
}

static bool parseSize(const std::string& text, int* width, int* height) {
  size_t x = text.find('x');
  uint64_t w = 0, h = 0;
  if (x == std::string::npos || !parseUnsigned(text.substr(0, x), kMaxSide, &w) ||
      !parseUnsigned(text.substr(x + 1), kMaxSide, &h) || w == 0 || h == 0)
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// SECONDS[.MMM]: whole seconds since 1970 (32-bit) and up to three digits of
// milliseconds, read as a decimal fraction.
static bool parseClock(const std::string& text, uint64_t* ms) {
  size_t dot = text.find('.');
  uint64_t seconds = 0;
  if (!parseUnsigned(text.substr(0, dot), 0xffffffffull, &seconds)) return false;
  uint64_t fraction = 0;
  if (dot != std::string::npos) {
    std::string digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 3 || !parseUnsigned(digits, 999, &fraction)) return false;
    for (size_t i = digits.size(); i < 3; ++i) fraction *= 10;
  }
  *ms = seconds * 1000 + fraction;
  return true;
}

static std::string problem(const std::string& option, const std::string& expected,
                           const std::string& got) {
  return option + ": expected " + expected + ", got '" + printable(got) + "'";
}

static bool applyOption(const std::string& name, const std::string& value,
                        HeadlessOptions* options, std::string* error) {
  uint64_t number = 0;
  if (name == "--size") {
    if (parseSize(value, &options->width, &options->height)) return true;
    *error = problem(name, "WxH with each side 1..8192", value);
  } else if (name == "--frames") {
    if (parseUnsigned(value, kMaxFrames, &number) && number > 0) {
      options->frames = static_cast<long>(number);
      return true;
    }
    *error = problem(name, "a frame count 1..1000000", value);
  } else if (name == "--tick") {
    if (parseUnsigned(value, kMaxTickMs, &number) && number > 0) {
      options->tickMs = static_cast<long>(number);
      return true;
    }
    *error = problem(name, "milliseconds 1..60000", value);
  } else if (name == "--clock") {
    if (parseClock(value, &options->clockMs)) {
      options->clockGiven = true;
      return true;
    }
    *error = problem(name, "SECONDS[.MMM] since 1970, seconds below 2^32", value);
  } else if (name == "--pid") {
    if (parseUnsigned(value, 0xffffffffull, &number)) {
      options->pid = static_cast<uint32_t>(number);
      options->pidGiven = true;
      return true;
    }
    *error = problem(name, "a process id 0..4294967295", value);
  } else if (name == "--png") {
    if (!value.empty()) {
      options->png = value;
      return true;
    }
    *error = "--png: expected a file name";
  } else if (name == "--webp") {
    if (!value.empty()) {
      options->webp = value;
      return true;
    }
    *error = "--webp: expected a file name";
  } else if (name == "--sequence") {
    if (!value.empty()) {
      options->sequenceDir = value;
      return true;
    }
    *error = "--sequence: expected a directory";
  } else {
    *error = "unknown option '" + printable(name) + "' (see --help)";
  }
  return false;
}

bool parseHeadlessOptions(int argc, char** argv, int first, HeadlessOptions* options,
                          std::string* error) {
  for (int i = first; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--digest") {
      options->digest = true;
      continue;
    }
    std::string name = argument, value;
    size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    } else {
      static const char* const kValued[] = {"--size", "--frames", "--tick", "--clock",
                                            "--pid",  "--png",    "--sequence", "--webp"};
      bool valued = false;
      for (const char* option : kValued) valued = valued || argument == option;
      if (!valued) {
        *error = "unknown option '" + printable(argument) + "' (see --help)";
        return false;
      }
      if (i + 1 >= argc) {
        *error = printable(argument) + ": missing value";
        return false;
      }
      value = argv[++i];
    }
    if (!applyOption(name, value, options, error)) return false;
  }
  return true;
}

const char* headlessUsage() {
  return "  --headless [options]   render off-screen, no display needed, and write a PNG\n"
         "    --size WxH           picture size in pixels (default 1280x720)\n"
         "    --frames N           timer ticks to run (default 250: 5 s of saver time)\n"
         "    --tick MS            virtual milliseconds between ticks (default 20)\n"
         "    --clock S[.MMM]      virtual wall clock at start, seconds since 1970\n"
         "                         (default: the real clock when the program starts)\n"
         "    --pid N              process id used in the random seed (default: the real one)\n"
         "    --png FILE           where to write the last frame (default wisps.png)\n"
         "    --sequence DIR       also write every frame as DIR/frame_00001.png, ...\n"
         "    --webp FILE          also write every frame into an animated WebP (lossless)\n"
         "    FILE may be - for standard output\n"
         "    --digest             print 'digest HEX': a hash of what reached OpenGL, which\n"
         "                         the web page computes alike\n";
}
