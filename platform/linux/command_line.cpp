// parseCommandLine: Windows screen saver switches (-s, /p ID, -c), the
// xscreensaver ones (-root, -window-id ID) and the host's own.
#include "platform/linux/command_line.h"

#include "platform/linux/gnome_background.h"
#include "platform/non_windows/message_text.h"
#include "platform/x11/window_ids.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Folds a copy to lower case so that parseMode can match -S or /C as well as -s and /c. The cast
// to unsigned char is needed: tolower is undefined for a negative char, which a byte of a UTF-8
// argument can be.
std::string lowered(const char* text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares the whole argument, so "-s" and "/s" match while "-s1" or "/p:12" do not. The caller
// passes text already folded to lower case.
bool isSwitch(const std::string& arg, const char* letter) {
  return arg == std::string("-") + letter || arg == std::string("/") + letter;
}

// `next` is the index where the ID should stand. It moves past the ID before the ID is parsed, so
// after success it points at the first argument not yet used; when the ID is missing it stays put.
bool takeWindowId(int argc, char** argv, int* next, const std::string& option, unsigned long* id,
                  std::string* error) {
  if (*next >= argc) {
    *error = "missing window id after " + printable(option);
    return false;
  }
  const char* text = argv[(*next)++];
  if (!parseWindowId(text, id)) {
    *error = "not a window id: '" + printable(text) + "' (decimal or 0x hexadecimal)";
    return false;
  }
  return true;
}

// -root and -window-id in any order, as xscreensaver and its settings
// preview pass them; the named window wins over the root.
bool parseXscreensaverSwitches(int argc, char** argv, CommandLine* command, std::string* error) {
  bool root = false, named = false;
  // Starts again at 1, not 2: parseMode only looked at the first switch to choose this parser and
  // consumed nothing.
  for (int next = 1; next < argc;) {
    std::string arg = argv[next++];
    std::string value;
    if (arg == "-root" || arg == "--root") {
      root = true;
    } else if (arg == "-window-id" || arg == "--window-id") {
      // An ID given twice overwrites the earlier one, so the last on the line counts.
      if (!takeWindowId(argc, argv, &next, arg, &command->windowId, error)) return false;
      named = true;
    } else if (arg.rfind("--window-id=", 0) == 0) {
      // 12 is the length of "--window-id=", so the ID is what follows the equals sign. Only the
      // two-dash spelling has this form.
      if (!parseWindowId(arg.c_str() + 12, &command->windowId)) {
        *error = "not a window id: '" + printable(arg.substr(12)) + "' (decimal or 0x hexadecimal)";
        return false;
      }
      named = true;
    } else {
      *error = "unknown option '" + printable(arg) + "' (see --help)";
      return false;
    }
  }
  command->kind = CommandKind::Desktop;
  command->mode = SaverMode::ForeignWindow;
  // Decided after the loop so that order does not matter: "-root -window-id 5" and "-window-id 5
  // -root" both end with windowId 5 and this flag false.
  command->xscreensaverWindow = root && !named;
  return true;
}

// Has to list the same spellings as the loop in parseXscreensaverSwitches. One added only there
// would be refused as the first argument; one added only here would reach that loop and be refused
// as unknown.
bool isXscreensaverSwitch(const std::string& arg) {
  return arg == "-root" || arg == "--root" || arg == "-window-id" || arg == "--window-id" ||
         arg.rfind("--window-id=", 0) == 0;
}

// --idle's SECONDS: digits only, 1 to a day.
bool parseIdleSeconds(const std::string& text, int* seconds, std::string* error) {
  long value = 0;
  // Six digits at most keep the sum below 1000000, so it cannot overflow a long whatever is typed.
  // The length counts leading zeros too: "000060" is 60, but "0000060" is refused.
  bool digits = !text.empty() && text.size() <= 6;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    // Stops adding at the first character that is not a digit: "90" goes 9, then 90, while "9x0"
    // stays at 9 and is refused below, as are signs and spaces.
    if (digits) value = value * 10 + (c - '0');
  }
  if (!digits || value < 1 || value > kMaxIdleSeconds) {
    *error = "not a number of seconds for --idle: '" + printable(text) + "' (1 to " +
             std::to_string(kMaxIdleSeconds) + ")";
    return false;
  }
  *seconds = static_cast<int>(value);
  return true;
}

// `next` is the first index the chosen mode did not use. Only the first extra argument is named in
// the error.
bool noMoreArguments(int argc, char** argv, int next, std::string* error) {
  if (next >= argc) return true;
  *error = "unexpected argument '" + printable(argv[next]) + "' (see --help)";
  return false;
}

}  // namespace

namespace {

// Everything but the display server and the Wayland switches, which may
// stand anywhere and are taken out first.
bool parseMode(int argc, char** argv, CommandLine* command, std::string* error) {
  // With nothing but the program name, the defaults parseCommandLine has set stand: the Desktop
  // kind in a window.
  if (argc < 2) return true;
  std::string first = argv[1];
  // The folded copy serves the one-letter switches only. Long options are compared as typed, so
  // "--HELP" is unknown, and messages quote `first` as the user wrote it.
  std::string folded = lowered(argv[1]);
  if (first == "--help" || first == "-h") {
    command->kind = CommandKind::Help;
    return noMoreArguments(argc, argv, 2, error);
  }
  if (first == "--version") {
    command->kind = CommandKind::Version;
    return noMoreArguments(argc, argv, 2, error);
  }
  if (first == "--headless") {
    command->kind = CommandKind::Headless;
    // Everything from index 2 on belongs to the headless parser, so there is no check for extra
    // arguments here.
    return parseHeadlessOptions(argc, argv, 2, &command->headless, error);
  }
  if (isSwitch(folded, "c")) {
    command->kind = CommandKind::Configure;
    return noMoreArguments(argc, argv, 2, error);
  }
  if (isSwitch(folded, "s")) {
    // The kind is left alone: it is already Desktop, and a full-screen run differs from the window
    // only in its mode.
    command->mode = SaverMode::FullScreen;
    return noMoreArguments(argc, argv, 2, error);
  }
  if (first == "--idle" || first.rfind("--idle=", 0) == 0) {
    // Full screen, each time the desktop has been idle that long.
    command->kind = CommandKind::Idle;
    command->mode = SaverMode::FullScreen;
    // The next unused index is 2 for "--idle=60" and becomes 3 for "--idle 60", so the check for
    // extra arguments starts at the right place in both forms.
    int next = 2;
    std::string text;
    if (first == "--idle") {
      if (argc < 3) {
        *error = "missing seconds after --idle";
        return false;
      }
      text = argv[next++];
    } else {
      // 7 is the length of "--idle=". A bare "--idle=" gives empty text, which parseIdleSeconds
      // refuses.
      text = first.substr(7);
    }
    return parseIdleSeconds(text, &command->idleSeconds, error) &&
           noMoreArguments(argc, argv, next, error);
  }
  if (first == "--wallpaper") {
    // Input ends nothing, as in a window someone else owns.
    command->mode = SaverMode::ForeignWindow;
    command->wallpaper = true;
    return noMoreArguments(argc, argv, 2, error);
  }
  if (isSwitch(folded, "p")) {
    int next = 2;
    command->mode = SaverMode::Preview;
    return takeWindowId(argc, argv, &next, first, &command->windowId, error) &&
           noMoreArguments(argc, argv, next, error);
  }
  if (isXscreensaverSwitch(first)) return parseXscreensaverSwitches(argc, argv, command, error);
  if (isGnomeBackground(first)) {
    GnomeBackgroundSize window;
    if (!parseGnomeBackground(argc, argv, &window, error)) return false;
    // Input ends nothing: the Shell owns the window and stops it.
    command->mode = SaverMode::ForeignWindow;
    // A width above 0 is what marks this mode from here on: parseCommandLine then picks Wayland by
    // it, and serverFits checks it.
    command->backgroundWidth = window.width;
    command->backgroundHeight = window.height;
    return true;
  }
  *error = "unknown option '" + printable(first) + "' (see --help)";
  return false;
}

// No leaves the argument for the next reader, Yes means it was used along with its value, and
// Wrong ends the parse.
enum class Taken { No, Yes, Wrong };

// NAME VALUE or NAME=VALUE at argv[*at]: Yes with its value (and *at on
// the value), Wrong when NAME ends the line, No when it is another argument.
Taken takeValue(int argc, char** argv, int* at, const std::string& name, std::string* value) {
  std::string arg = argv[*at];
  if (arg == name) {
    // The word after NAME is taken as its value whatever it looks like: in "--fps --span" the
    // value is "--span", left for the option's own reader to judge.
    if (*at + 1 >= argc) return Taken::Wrong;
    *value = argv[++*at];
    return Taken::Yes;
  }
  // The equals sign is part of the prefix, so "--fpsx" is not mistaken for --fps. "--fps=" does
  // match, with an empty value.
  if (arg.rfind(name + "=", 0) != 0) return Taken::No;
  *value = arg.substr(name.size() + 1);
  return Taken::Yes;
}

// --wallpaper-layer NAME or --wallpaper-layer=NAME at argv[*at], taken with
// its value; Wrong (and why in `error`) when it is one but not right.
Taken takeWallpaperLayer(int argc, char** argv, int* at, std::string* layer, std::string* error) {
  std::string value;
  Taken taken = takeValue(argc, argv, at, "--wallpaper-layer", &value);
  if (taken == Taken::No) return taken;
  if (taken == Taken::Wrong) {
    *error = "missing layer after --wallpaper-layer (bottom or background)";
    return taken;
  }
  if (value != "bottom" && value != "background") {
    *error = "not a wallpaper layer: '" + printable(value) + "' (bottom or background)";
    return Taken::Wrong;
  }
  // An empty `layer` means none was given yet, since an empty value has been refused above. Naming
  // the same layer twice is accepted; two different ones are not.
  if (!layer->empty() && *layer != value) {
    *error = "--wallpaper-layer: one layer at a time";
    return Taken::Wrong;
  }
  *layer = value;
  return Taken::Yes;
}

// The power and pace options, --fps N and --on-battery WHAT (or with '='),
// at argv[*at]: Wrong when one is there but not right.
Taken takePace(int argc, char** argv, int* at, FramePace* pace, bool* given, std::string* error) {
  for (const std::string name : {"--fps", "--on-battery"}) {
    std::string value;
    Taken taken = takeValue(argc, argv, at, name, &value);
    if (taken == Taken::No) continue;
    if (taken == Taken::Wrong) {
      *error = "missing value after " + name;
      return taken;
    }
    *given = true;
    bool read = name == "--fps" ? readFps(value, name, &pace->fps, error)
                                : readBatteryPolicy(value, &pace->onBattery, error);
    return read ? Taken::Yes : Taken::Wrong;
  }
  return Taken::No;
}

// Pace options are taken out before the mode is known, so whether they belong is settled here.
// "--headless --fps 30" gets the message about --tick, "--headless --on-battery pause" the general
// one.
bool paceFits(const CommandLine& command, bool given, std::string* error) {
  if (!given || command.kind == CommandKind::Desktop || command.kind == CommandKind::Idle)
    return true;
  if (command.kind == CommandKind::Headless && command.pace.fps)
    *error = "--fps is for live modes; headless frames are timed by --tick MS";
  else
    *error = "--fps and --on-battery go with a live mode (a window, -s, --wallpaper, --idle)";
  return false;
}

// What the display server and the Wayland switches allow.
bool serverFits(const CommandLine& command, const std::string& forced, std::string* error) {
  // The modes Wayland can serve. What remains is the preview and drawing into a foreign window,
  // which need an X window ID or the X root.
  bool waylandMode = command.mode == SaverMode::Window || command.mode == SaverMode::FullScreen ||
                     command.wallpaper || command.backgroundWidth > 0;
  if (!forced.empty() && command.kind != CommandKind::Desktop && command.kind != CommandKind::Idle) {
    *error = forced + " goes with a desktop mode (a window, -s, -p, -root, -window-id)";
    return false;
  }
  // A background or wallpaper gets Wayland by default in parseCommandLine, so X11 here, and in the
  // next test, means --x11 was typed.
  if (command.backgroundWidth > 0 && command.server == DisplayServer::X11) {
    *error = "--gnome-background is for GNOME Shell on Wayland";
    return false;
  }
  if (command.wallpaper && command.server == DisplayServer::X11) {
    *error = "--wallpaper is for Wayland; on X11, -root draws on the desktop";
    return false;
  }
  if (command.server == DisplayServer::Wayland && !waylandMode) {
    *error = "--wayland: -p, -root and -window-id name X windows";
    return false;
  }
  bool saverKind = command.kind == CommandKind::Desktop || command.kind == CommandKind::Idle;
  // Only a server known to be X11 is refused. With DisplayServer::Any the choice is still open, so
  // "-s --xdg-fullscreen" passes; --span below treats Wayland the same way.
  if (command.xdgFullScreen && (!saverKind || command.mode != SaverMode::FullScreen ||
                                command.server == DisplayServer::X11)) {
    *error = "--xdg-fullscreen goes with -s or --idle on Wayland";
    return false;
  }
  if (command.span && (!saverKind ||
                       command.mode != SaverMode::FullScreen ||
                       command.server == DisplayServer::Wayland)) {
    *error = "--span goes with -s or --idle on X11";
    return false;
  }
  return true;
}

// Looks at the text typed, not at command.wallpaperLayer, which is Bottom even when no layer was
// given.
bool layerFits(const CommandLine& command, const std::string& layer, std::string* error) {
  if (layer.empty() || (command.kind == CommandKind::Desktop && command.wallpaper)) return true;
  *error = "--wallpaper-layer goes with --wallpaper";
  return false;
}

}  // namespace

// Works in two passes: the first takes out the switches that may stand anywhere, the second gives
// the rest to parseMode. "wisps --x11 -s --fps 30" leaves "wisps -s" for parseMode. Whether the
// two sets agree is checked last, when both are known. On false, `command` may be partly filled
// in.
bool parseCommandLine(int argc, char** argv, CommandLine* command, std::string* error) {
  *command = CommandLine{CommandKind::Desktop, SaverMode::Window, 0,    false, HeadlessOptions{},
                         DisplayServer::Any,   false,             false,
                         WallpaperLayer::Bottom, false, 0, 0, 0, FramePace{}};
  // Holds the caller's own argv pointers, not copies. The program name stays at index 0, so the
  // parsers can count from 1 as with the real argv.
  std::vector<char*> rest;
  std::string forced;
  bool xdgFullScreen = false, span = false;
  std::string layer;
  FramePace pace;
  bool paceGiven = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // The take functions move `i` onto a separate value, and the loop's ++i then steps past it.
    // Index 0 is skipped, so the program name is never read as an option.
    Taken taken = i > 0 ? takeWallpaperLayer(argc, argv, &i, &layer, error) : Taken::No;
    if (taken == Taken::No && i > 0) taken = takePace(argc, argv, &i, &pace, &paceGiven, error);
    if (taken == Taken::Wrong) return false;
    if (taken == Taken::Yes) continue;
    if (i > 0 && (arg == "--x11" || arg == "--wayland")) {
      // Repeating the same server switch is harmless; only naming both is an error.
      if (!forced.empty() && forced != arg) {
        *error = "--x11 and --wayland: one display server at a time";
        return false;
      }
      forced = arg;
    } else if (i > 0 && arg == "--xdg-fullscreen") {
      xdgFullScreen = true;
    } else if (i > 0 && arg == "--span") {
      span = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!parseMode(static_cast<int>(rest.size()), rest.data(), command, error)) return false;
  // A typed switch comes first, even against a mode that needs Wayland: "--wallpaper --x11"
  // becomes X11 here so that serverFits can refuse it with a reason.
  command->server = forced == "--x11"       ? DisplayServer::X11
                    : forced == "--wayland" ? DisplayServer::Wayland
                    : command->wallpaper || command->backgroundWidth > 0 ? DisplayServer::Wayland
                                            : DisplayServer::Any;
  command->xdgFullScreen = xdgFullScreen;
  command->wallpaperLayer = layer == "background" ? WallpaperLayer::Background : WallpaperLayer::Bottom;
  command->span = span;
  command->pace = pace;
  // The checks read the server, mode and pace stored above, so they must come after those
  // assignments. The first to fail writes the error and the others are not run.
  return serverFits(*command, forced, error) && layerFits(*command, layer, error) &&
         paceFits(*command, paceGiven, error);
}

// Turns a parsed command back into switches parseCommandLine accepts, without a program name.
// `server` is the caller's choice and may differ from command.server, but it has to suit the other
// switches: --span with --wayland, for one, is a line serverFits refuses.
std::vector<std::string> fullScreenArguments(const CommandLine& command, DisplayServer server) {
  std::vector<std::string> arguments = {"-s"};
  if (server != DisplayServer::Any)
    arguments.push_back(server == DisplayServer::X11 ? "--x11" : "--wayland");
  if (command.xdgFullScreen) arguments.push_back("--xdg-fullscreen");
  if (command.span) arguments.push_back("--span");
  for (const std::string& pace : paceArguments(command.pace)) arguments.push_back(pace);
  return arguments;
}

// One string literal joined from its pieces, so the caller must not free it. The limits and
// defaults in it are plain text: a change to the parsers' ranges has to be repeated here by hand.
const char* commandUsage() {
  return "usage: wisps [--x11 | --wayland] [-s | -p ID | -root | -window-id ID | -c]\n"
         "       wisps --wallpaper [--wallpaper-layer bottom | background]\n"
         "       wisps --idle SECONDS [--x11 | --wayland] [--span | --xdg-fullscreen]\n"
         "       wisps --headless [options]\n"
         "       (any live mode, --idle too) [--fps N] [--on-battery run | pause]\n"
         "Wisps draws swirls of glowing smoke.\n\n"
         "  (no option)            the saver in a window; Escape or q closes it\n"
         "  -s, /s                 full screen over every monitor; input closes it\n"
         "  -p ID, /p ID           preview inside X window ID (decimal or 0x hex)\n"
         "  -window-id ID          draw into X window ID\n"
         "  -root                  draw where xscreensaver asks: XSCREENSAVER_WINDOW,\n"
         "                         else the virtual root, else the root window\n"
         "  --wallpaper            Wayland: behind the windows on every monitor, until\n"
         "                         stopped (SIGTERM); input ends nothing. On X11,\n"
         "                         -root draws on the desktop\n"
         "  --wallpaper-layer L    the wallpaper's layer-shell layer: bottom (the\n"
         "                         default: above the desktop's own background) or\n"
         "                         background (beside it, below desktop icons)\n"
         "  --idle SECONDS         stays running: after SECONDS without input, full\n"
         "                         screen as -s until input, then waits again; it\n"
         "                         does not lock. Until stopped (SIGTERM); one per\n"
         "                         session\n"
         "  --xdg-fullscreen       with -s or --idle on Wayland: a full-screen window,\n"
         "                         even where the compositor offers layer-shell overlays\n"
         "  --span                 with -s or --idle on X11: one picture across all\n"
         "                         monitors, not one on each\n"
         "  --fps N                at most N frames a second (1 to 240; 50 by default)\n"
         "  --on-battery run|pause on battery: draw as on mains, or pause every mode\n"
         "                         (by default the wallpaper pauses, the saver halves\n"
         "                         its rate and pauses at a low charge)\n"
         "  -c, /c                 configure: there is nothing to configure\n"
         "  --x11, --wayland       use that display server, anywhere on the line (by\n"
         "                         default Wayland when WAYLAND_DISPLAY names one that\n"
         "                         answers, else X11)\n"
         "  --help                 this text\n"
         "  --version              the version\n";
}
