// Parsing of the headless options, strict: every value is checked whole
// (the run's own settings as the web page reads them too).
#include "platform/headless/headless_options.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/run_settings.h"

// Turns the command line into a HeadlessOptions in one pass from left to right.
// parseHeadlessOptions splits each argument into a name and a value, and applyOption hands the
// run's settings to readRunSetting and stores the output paths itself. The first failure ends the
// pass, and what was stored before it stays in the options, so they are only complete after a true
// result.
static bool applyOption(const std::string& name, const std::string& value,
                        HeadlessOptions* options, std::string* error) {
  // The prefix test comes first because substr(2) would throw on a name shorter than two
  // characters.
  if (name.rfind("--", 0) == 0 && isRunSetting(name.substr(2)))
    return readRunSetting(name.substr(2), value, name, options, error);
  if (name == "--png") {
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
  // Only failures get here, each with its message already set; an empty path, as in "--png=", is
  // one of them.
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
    // Only the first equals sign splits: "--png=a=b.png" gives the name "--png" and the value
    // "a=b.png".
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    } else {
      // Names whose value may follow as a separate argument. An option missing here is accepted by
      // applyOption only in its "=" form.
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
      // The increment keeps the loop from reading the value as an option; it is taken even when it
      // starts with a dash, so "--png -" works.
      value = argv[++i];
    }
    if (!applyOption(name, value, options, error)) return false;
  }
  return true;
}

// The defaults are plain text here: "wisps.png" must be kept equal to the initial value in
// HeadlessOptions.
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
