// The command line: every way of hosting the saver, and what is refused.
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one parse gave: the parser's return value, the command it filled in and its error text. The
// tests read command only when ok is true, and error only when it is false.
struct Parsed {
  bool ok;
  CommandLine command;
  std::string error;
};

// Takes its arguments by value because it puts a program name in front and hands out writable
// pointers into the strings. The insert must come before the pointers are gathered, since it may
// move the strings. argv gets no null entry at its end, so argc alone tells the parser where to
// stop.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "wisps");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  Parsed parsed{false, {}, {}};
  parsed.ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), &parsed.command,
                               &parsed.error);
  return parsed;
}

// Refused, with one line that mentions `mentions`.
void expectRefused(const std::vector<std::string>& args, const char* mentions) {
  // The whole line is joined up for the failure messages, as many rows share their first argument.
  std::string shown;
  for (const std::string& arg : args) shown += arg + " ";
  Parsed parsed = parse(args);
  EXPECT_FALSE(parsed.ok) << shown;
  // Only a part of the message is matched, so the wording around it may change without touching
  // the tables.
  EXPECT_NE(parsed.error.find(mentions), std::string::npos) << shown << ": " << parsed.error;
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << shown;
}

// One accepted line and what it must parse to. A windowId of 0 means that no window was named,
// which is unambiguous because 0 is refused as an id; xscreensaverWindow is true where -root
// stands without an id.
struct Accepted {
  std::vector<std::string> args;
  CommandKind kind;
  SaverMode mode;
  unsigned long windowId;
  bool xscreensaverWindow;
};

TEST(CommandLine, EachWayOfHostingIsRecognised) {
  // Slash options are taken in either case, and window ids in decimal or in hex with 0x or 0X:
  // --window-id=0x10 gives 16. Both orders of -root and -window-id are listed, since the named
  // window must win whichever comes first, and must also clear xscreensaverWindow.
  const Accepted cases[] = {
      {{}, CommandKind::Desktop, SaverMode::Window, 0, false},
      {{"-s"}, CommandKind::Desktop, SaverMode::FullScreen, 0, false},
      {{"/s"}, CommandKind::Desktop, SaverMode::FullScreen, 0, false},
      {{"/S"}, CommandKind::Desktop, SaverMode::FullScreen, 0, false},
      {{"-p", "123"}, CommandKind::Desktop, SaverMode::Preview, 123, false},
      {{"/p", "0x2a0003"}, CommandKind::Desktop, SaverMode::Preview, 0x2a0003, false},
      {{"-window-id", "0X1F"}, CommandKind::Desktop, SaverMode::ForeignWindow, 0x1f, false},
      {{"--window-id", "77"}, CommandKind::Desktop, SaverMode::ForeignWindow, 77, false},
      {{"--window-id=0x10"}, CommandKind::Desktop, SaverMode::ForeignWindow, 16, false},
      {{"-root"}, CommandKind::Desktop, SaverMode::ForeignWindow, 0, true},
      {{"--root"}, CommandKind::Desktop, SaverMode::ForeignWindow, 0, true},
      // xscreensaver's settings preview passes both; the named window wins.
      {{"--root", "-window-id", "0x400007"}, CommandKind::Desktop, SaverMode::ForeignWindow,
       0x400007, false},
      {{"-window-id", "9", "-root"}, CommandKind::Desktop, SaverMode::ForeignWindow, 9, false},
      {{"-c"}, CommandKind::Configure, SaverMode::Window, 0, false},
      {{"/C"}, CommandKind::Configure, SaverMode::Window, 0, false},
      {{"--help"}, CommandKind::Help, SaverMode::Window, 0, false},
      {{"--version"}, CommandKind::Version, SaverMode::Window, 0, false},
      {{"--headless", "--frames", "3"}, CommandKind::Headless, SaverMode::Window, 0, false},
  };
  for (const Accepted& c : cases) {
    // The first row has no arguments, so args[0] may be read only after this check.
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    Parsed parsed = parse(c.args);
    // Stops the test at a refused row, as the fields compared below mean nothing unless the parse
    // succeeded.
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.kind, c.kind) << shown;
    EXPECT_EQ(parsed.command.mode, c.mode) << shown;
    EXPECT_EQ(parsed.command.windowId, c.windowId) << shown;
    EXPECT_EQ(parsed.command.xscreensaverWindow, c.xscreensaverWindow) << shown;
  }
  // The table has no column for headless options, so the frame count is checked on its own.
  EXPECT_EQ(parse({"--headless", "--frames", "3"}).command.headless.frames, 3);
}

TEST(CommandLine, RefusesWithOneLineNamingTheProblem) {
  // A missing value and an unusable one are told apart: -window-id at the end of the line is
  // missing its id, while --window-id= has an empty one that is not an id. The value after -p is
  // read as an id even when it starts with a dash, so -5 is not reported as an unknown option.
  // 4294967296 is 2 to the power 32, one more than the largest id taken.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"-p"}, "missing window id"},
      {{"/p", "twelve"}, "not a window id"},
      {{"-p", "0"}, "not a window id"},
      {{"-p", "-5"}, "not a window id"},
      {{"-p", "0x"}, "not a window id"},
      {{"-p", "12abc"}, "not a window id"},
      {{"-p", "4294967296"}, "not a window id"},
      {{"-p", "12", "13"}, "unexpected argument '13'"},
      {{"-window-id"}, "missing window id"},
      {{"-window-id", "0xZZ"}, "not a window id"},
      {{"--window-id="}, "not a window id"},
      {{"-root", "--speed"}, "unknown option '--speed'"},
      {{"-s", "now"}, "unexpected argument 'now'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--headless", "--size", "0x0"}, "size"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    // Each row here has at least one argument, so args[0] needs no guard; a row with an empty list
    // would need one.
    EXPECT_FALSE(parsed.ok) << c.args[0];
    EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, TheDisplayServerAndWaylandSwitchesMayStandAnywhere) {
  // Any stands for a line that names no server. --wallpaper settles on Wayland by itself, so its
  // two rows expect the same result with and without --wayland. Naming the same server twice is
  // accepted; only two different ones clash, as the refused table below shows.
  const struct {
    std::vector<std::string> args;
    SaverMode mode;
    DisplayServer server;
    bool wallpaper;
    bool xdgFullScreen;
  } cases[] = {
      {{"--wayland", "-s"}, SaverMode::FullScreen, DisplayServer::Wayland, false, false},
      {{"-s", "--wayland"}, SaverMode::FullScreen, DisplayServer::Wayland, false, false},
      {{"/S", "--x11"}, SaverMode::FullScreen, DisplayServer::X11, false, false},
      {{"--wayland"}, SaverMode::Window, DisplayServer::Wayland, false, false},
      {{"--wayland", "--wayland", "-s"}, SaverMode::FullScreen, DisplayServer::Wayland, false, false},
      {{"-p", "12", "--x11"}, SaverMode::Preview, DisplayServer::X11, false, false},
      {{"-root", "--x11", "-window-id", "9"}, SaverMode::ForeignWindow, DisplayServer::X11, false,
       false},
      {{"-s"}, SaverMode::FullScreen, DisplayServer::Any, false, false},
      {{"--xdg-fullscreen", "-s"}, SaverMode::FullScreen, DisplayServer::Any, false, true},
      {{"-s", "--xdg-fullscreen", "--wayland"}, SaverMode::FullScreen, DisplayServer::Wayland,
       false, true},
      {{"--wallpaper"}, SaverMode::ForeignWindow, DisplayServer::Wayland, true, false},
      {{"--wallpaper", "--wayland"}, SaverMode::ForeignWindow, DisplayServer::Wayland, true, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.kind, CommandKind::Desktop) << shown;
    EXPECT_EQ(parsed.command.mode, c.mode) << shown;
    EXPECT_EQ(parsed.command.server, c.server) << shown;
    EXPECT_EQ(parsed.command.wallpaper, c.wallpaper) << shown;
    EXPECT_EQ(parsed.command.xdgFullScreen, c.xdgFullScreen) << shown;
  }
  // The switch may even come between an option and its value: --x11 is not taken for the window
  // id, and 0x2a, which is 42, still reaches -p.
  EXPECT_EQ(parse({"-p", "--x11", "0x2a"}).command.windowId, 0x2aul);

  // Combinations that contradict each other, though each switch is valid alone. -p and -root stand
  // for X windows and so clash with --wayland; --xdg-fullscreen needs -s and clashes with --x11;
  // modes that open no desktop saver take no server at all. The last row makes sure that a stray
  // word is still reported when a server switch follows it.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"-s", "--wayland", "--x11"}, "one display server"},
      {{"-p", "12", "--wayland"}, "name X windows"},
      {{"--wayland", "-root"}, "name X windows"},
      {{"--headless", "--x11"}, "desktop mode"},
      {{"--help", "--wayland"}, "desktop mode"},
      {{"--wallpaper", "--x11"}, "-root"},
      {{"--wallpaper", "-s"}, "unexpected argument '-s'"},
      {{"--xdg-fullscreen"}, "goes with -s"},
      {{"--xdg-fullscreen", "-s", "--x11"}, "goes with -s"},
      {{"-s", "now", "--wayland"}, "unexpected argument 'now'"},
  };
  for (const auto& c : refused) expectRefused(c.args, c.mentions);
}

// The wallpaper's layer: bottom unless asked, a switch that may stand
// anywhere beside --wallpaper, with one of two names.
TEST(CommandLine, TheWallpaperLayerIsBottomUnlessBackgroundIsAsked) {
  // The layer may be given as the next argument or after an equals sign, before or after
  // --wallpaper. Giving the same layer twice is accepted, as the last row shows, even in two
  // different forms.
  const struct {
    std::vector<std::string> args;
    WallpaperLayer layer;
  } cases[] = {
      {{"--wallpaper"}, WallpaperLayer::Bottom},
      {{"--wallpaper", "--wallpaper-layer", "bottom"}, WallpaperLayer::Bottom},
      {{"--wallpaper", "--wallpaper-layer", "background"}, WallpaperLayer::Background},
      {{"--wallpaper-layer=background", "--wallpaper"}, WallpaperLayer::Background},
      {{"--wallpaper-layer", "background", "--wayland", "--wallpaper"}, WallpaperLayer::Background},
      {{"--wallpaper", "--wallpaper-layer=bottom", "--wallpaper-layer", "bottom"},
       WallpaperLayer::Bottom},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_TRUE(parsed.command.wallpaper) << shown;
    EXPECT_EQ(parsed.command.wallpaperLayer, c.layer) << shown;
  }
  // The field holds Bottom for other modes too, so it cannot tell whether a wallpaper was asked
  // for; command.wallpaper does that.
  EXPECT_EQ(parse({"-s"}).command.wallpaperLayer, WallpaperLayer::Bottom);

  // Layer names are matched exactly, so Bottom with a capital is refused. Whatever follows
  // --wallpaper-layer is taken as its value, even a switch: --wayland is reported there as a bad
  // layer name, not as a missing one. Two different layers are refused rather than letting the
  // last one win.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"--wallpaper", "--wallpaper-layer"}, "missing layer"},
      {{"--wallpaper", "--wallpaper-layer", "top"}, "not a wallpaper layer: 'top'"},
      {{"--wallpaper", "--wallpaper-layer", "Bottom"}, "not a wallpaper layer"},
      {{"--wallpaper", "--wallpaper-layer="}, "not a wallpaper layer: ''"},
      {{"--wallpaper", "--wallpaper-layer", "--wayland"}, "not a wallpaper layer: '--wayland'"},
      {{"--wallpaper", "--wallpaper-layer", "bottom", "--wallpaper-layer=background"},
       "one layer at a time"},
      {{"--wallpaper-layer", "bottom"}, "goes with --wallpaper"},
      {{"-s", "--wallpaper-layer", "background"}, "goes with --wallpaper"},
      {{"--headless", "--wallpaper-layer", "bottom"}, "goes with --wallpaper"},
      {{"--wallpaper", "bottom"}, "unexpected argument 'bottom'"},
  };
  for (const auto& c : refused) expectRefused(c.args, c.mentions);
}

// --span goes with full screen on X11, --idle included.
TEST(CommandLine, SpanGoesWithFullScreenOnX11) {
  // --span does not need --x11 beside it: with no server named it is accepted, and it is refused
  // only once --wayland is there. The kind column shows that --idle keeps its own kind when --span
  // is added.
  const struct {
    std::vector<std::string> args;
    CommandKind kind;
    bool span;
    int idleSeconds;
  } accepted[] = {
      {{"-s", "--span"}, CommandKind::Desktop, true, 0},
      {{"--span", "/s", "--x11"}, CommandKind::Desktop, true, 0},
      {{"-s"}, CommandKind::Desktop, false, 0},
      {{"--idle", "5", "--span"}, CommandKind::Idle, true, 5},
  };
  for (const auto& c : accepted) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.kind, c.kind) << shown;
    EXPECT_EQ(parsed.command.span, c.span) << shown;
    EXPECT_EQ(parsed.command.idleSeconds, c.idleSeconds) << shown;
  }
  // The last row has a mode that allows --span, so there it is the server alone that gets it
  // refused; in the first and third it is the mode alone.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"--span"}, "--span goes with -s or --idle on X11"},
      {{"-s", "--span", "--wayland"}, "--span goes with -s or --idle on X11"},
      {{"-p", "12", "--span"}, "--span goes with -s or --idle on X11"},
      {{"--idle", "5", "--span", "--wayland"}, "--span goes with -s or --idle on X11"},
  };
  for (const auto& c : refused) expectRefused(c.args, c.mentions);
}

// What a monitor's process is started with reads back as the same saver:
// full screen on that server with every option of the line it came from.
TEST(CommandLine, FullScreenArgumentsCarryEveryOptionOfTheSaver) {
  // The server column is what is passed to fullScreenArguments, not what the line names: -s alone
  // reads as Any, yet its child must come back with X11. The --idle=7 row passes Any, which must
  // also survive the trip.
  const struct {
    std::vector<std::string> args;
    DisplayServer server;
  } cases[] = {
      {{"-s"}, DisplayServer::X11},
      {{"-s", "--span"}, DisplayServer::X11},
      {{"--idle", "2", "--span"}, DisplayServer::X11},
      {{"--idle", "2", "--xdg-fullscreen"}, DisplayServer::Wayland},
      {{"--wayland", "/s", "--xdg-fullscreen"}, DisplayServer::Wayland},
      {{"--idle=7"}, DisplayServer::Any},
      {{"-s", "--fps", "10", "--on-battery", "run"}, DisplayServer::X11},
      {{"--idle", "2", "--on-battery=pause"}, DisplayServer::Wayland},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed given = parse(c.args);
    ASSERT_TRUE(given.ok) << shown << ": " << given.error;
    // The list returned has no program name in front, since parse adds one itself. Parsing it
    // again compares what the options mean, so their order and spelling are free to change.
    std::vector<std::string> again = fullScreenArguments(given.command, c.server);
    Parsed child = parse(again);
    ASSERT_TRUE(child.ok) << shown << ": " << child.error;
    // The child is a plain full-screen saver even when the line given was --idle, whose own kind
    // is Idle. A new option of the saver needs a line among these checks and a row above that sets
    // it; otherwise its loss on the way to the child goes unnoticed.
    EXPECT_EQ(child.command.kind, CommandKind::Desktop) << shown;
    EXPECT_EQ(child.command.mode, SaverMode::FullScreen) << shown;
    EXPECT_EQ(child.command.server, c.server) << shown;
    EXPECT_EQ(child.command.span, given.command.span) << shown;
    EXPECT_EQ(child.command.xdgFullScreen, given.command.xdgFullScreen) << shown;
    EXPECT_EQ(child.command.wallpaperLayer, given.command.wallpaperLayer) << shown;
    EXPECT_EQ(child.command.pace.fps, given.command.pace.fps) << shown;
    EXPECT_EQ(child.command.pace.onBattery, given.command.pace.onBattery) << shown;
  }
}

TEST(CommandLine, WindowIdsAreDecimalOrHexWithinThirtyTwoBits) {
  // Both spellings of the largest id, 4294967295 and 0xffffffff, must be taken, and 0x100000000,
  // one more, refused.
  unsigned long id = 0;
  EXPECT_TRUE(parseWindowId("4294967295", &id));
  EXPECT_EQ(id, 4294967295ul);
  EXPECT_TRUE(parseWindowId("0xffffffff", &id));
  EXPECT_EQ(id, 0xfffffffful);
  // The text must be digits from its first character to its last. strtoul by itself would skip the
  // leading space and take the plus sign, so these rows guard against handing it the text
  // unchecked.
  for (const char* bad : {"", " 12", "+12", "0x100000000", "1e3", "0x-1", "012 "})
    EXPECT_FALSE(parseWindowId(bad, &id)) << "'" << bad << "'";
}

}  // namespace

// --idle SECONDS: full screen each time the desktop has been idle that long;
// SECONDS is whole, 1 to a day, and nothing else follows it.
TEST(CommandLine, IdleTakesWholeSecondsWithinADay) {
  // The largest value, 86400, is 24 times 3600 seconds. Leading zeros do not change the base: 007
  // is 7. The server switch may stand on either side of the option.
  const struct {
    std::vector<std::string> args;
    int seconds;
    DisplayServer server;
  } cases[] = {
      {{"--idle", "1"}, 1, DisplayServer::Any},
      {{"--idle", "300"}, 300, DisplayServer::Any},
      {{"--idle=86400"}, 86400, DisplayServer::Any},
      {{"--idle", "007"}, 7, DisplayServer::Any},
      {{"--wayland", "--idle", "2"}, 2, DisplayServer::Wayland},
      {{"--idle", "60", "--x11"}, 60, DisplayServer::X11},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.kind, CommandKind::Idle) << shown;
    // Idle has the same mode as -s, so only kind tells the two apart.
    EXPECT_EQ(parsed.command.mode, SaverMode::FullScreen) << shown;
    EXPECT_EQ(parsed.command.idleSeconds, c.seconds) << shown;
    EXPECT_EQ(parsed.command.server, c.server) << shown;
  }
  // 0 marks a line without --idle. It cannot be mistaken for a time asked for, because --idle 0 is
  // refused.
  EXPECT_EQ(parse({"-s"}).command.idleSeconds, 0);
  EXPECT_EQ(parse({}).command.idleSeconds, 0);

  // The bounds are tried from just outside, 0 and 86401, and the twenty-digit number is too large
  // even for 64 bits, so it must be refused and not wrap round to something in range. In the last
  // row --wayland counts as a server switch and not as the value, which leaves --idle with its
  // seconds missing.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"--idle"}, "missing seconds after --idle"},
      {{"--idle", "0"}, "not a number of seconds for --idle: '0'"},
      {{"--idle", "-5"}, "not a number of seconds for --idle: '-5'"},
      {{"--idle", "+5"}, "not a number of seconds"},
      {{"--idle", "1.5"}, "not a number of seconds"},
      {{"--idle", "5s"}, "not a number of seconds"},
      {{"--idle", " 5"}, "not a number of seconds"},
      {{"--idle", ""}, "not a number of seconds for --idle: ''"},
      {{"--idle="}, "not a number of seconds"},
      {{"--idle", "86401"}, "1 to 86400"},
      {{"--idle", "99999999999999999999"}, "not a number of seconds"},
      {{"--idle", "5", "-s"}, "unexpected argument '-s'"},
      {{"-s", "--idle", "5"}, "unexpected argument '--idle'"},
      {{"--idle", "5", "--wallpaper-layer", "bottom"}, "goes with --wallpaper"},
      {{"--idle", "--wayland"}, "missing seconds"},
  };
  for (const auto& c : refused) expectRefused(c.args, c.mentions);
}

namespace {

// The GNOME Shell extension's mode: a window size, Wayland's, input ending nothing.
TEST(CommandLine, GnomeBackgroundTakesAWindowSize) {
  // Each side runs from 1 to 16384, and the third row has both ends at once. Leading zeros are
  // read as decimal, so 0640x0480 is 640 by 480 and not octal.
  const struct {
    std::vector<std::string> args;
    int width, height;
  } cases[] = {
      {{"--gnome-background", "1280x720"}, 1280, 720},
      {{"--gnome-background=800x600"}, 800, 600},
      {{"--wayland", "--gnome-background", "1x16384"}, 1, 16384},
      {{"--gnome-background", "0640x0480"}, 640, 480},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.kind, CommandKind::Desktop) << shown;
    EXPECT_EQ(parsed.command.mode, SaverMode::ForeignWindow) << shown;
    EXPECT_EQ(parsed.command.server, DisplayServer::Wayland) << shown;
    // Mode and server are the same as for --wallpaper, so the wallpaper flag and the background
    // size are what keep the two apart.
    EXPECT_FALSE(parsed.command.wallpaper) << shown;
    EXPECT_EQ(parsed.command.backgroundWidth, c.width) << shown;
    EXPECT_EQ(parsed.command.backgroundHeight, c.height) << shown;
  }
  // A width of 0 means that this mode was not asked for, which holds because a side of 0 is
  // refused. --wallpaper is checked as well, being the mode most like this one.
  EXPECT_EQ(parse({}).command.backgroundWidth, 0);
  EXPECT_EQ(parse({"--wallpaper"}).command.backgroundWidth, 0);

  // A size needs exactly two numbers with one x between them, so a missing side, a sign and a
  // third number are all refused. Other modes are refused on either side of the option, but the
  // message names whichever argument came second: -s in one row, --gnome-background in the other.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"--gnome-background"}, "missing WIDTHxHEIGHT after --gnome-background"},
      {{"--gnome-background", "1280"}, "not a window size for --gnome-background: '1280'"},
      {{"--gnome-background", "0x720"}, "1 to 16384"},
      {{"--gnome-background", "16385x10"}, "not a window size"},
      {{"--gnome-background", "12x"}, "not a window size"},
      {{"--gnome-background", "x12"}, "not a window size"},
      {{"--gnome-background", "-5x10"}, "not a window size"},
      {{"--gnome-background", "5x10x2"}, "not a window size"},
      {{"--gnome-background="}, "not a window size for --gnome-background: ''"},
      {{"--gnome-background", "640x480", "-s"}, "unexpected argument '-s'"},
      {{"--gnome-background", "640x480", "--x11"}, "GNOME Shell on Wayland"},
      {{"--gnome-background", "640x480", "--wallpaper-layer", "bottom"}, "goes with --wallpaper"},
      {{"-s", "--gnome-background", "640x480"}, "unexpected argument '--gnome-background'"},
  };
  for (const auto& r : refused) expectRefused(r.args, r.mentions);
}

}  // namespace

namespace {

// --fps and --on-battery: anywhere on a live mode's line, read whole.
TEST(CommandLine, TheFrameCapAndTheBatteryChoiceGoWithEveryLiveMode) {
  // An fps of 0 means that no cap was given, and Rules that no battery choice was; neither can be
  // typed as a value by mistake, since --fps 0 is refused. Both ends of the range, 1 and 240, are
  // taken, and the options may stand before or after the mode.
  const struct {
    std::vector<std::string> args;
    unsigned fps;
    BatteryPolicy onBattery;
  } accepted[] = {
      {{"--fps", "10"}, 10, BatteryPolicy::Rules},
      {{"-s", "--fps=1"}, 1, BatteryPolicy::Rules},
      {{"--fps", "240", "--wallpaper"}, 240, BatteryPolicy::Rules},
      {{"--idle", "5", "--on-battery", "run"}, 0, BatteryPolicy::Run},
      {{"--on-battery=pause", "--wallpaper", "--fps", "25"}, 25, BatteryPolicy::Pause},
      {{"-root", "--fps", "30"}, 30, BatteryPolicy::Rules},
      {{"-s"}, 0, BatteryPolicy::Rules},
  };
  for (const auto& c : accepted) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.command.pace.fps, c.fps) << shown;
    EXPECT_EQ(parsed.command.pace.onBattery, c.onBattery) << shown;
  }
  // Values are read whole and matched exactly, so 10.5 is not cut to 10 and Run is not taken for
  // run. An empty value after the equals sign is quoted as '', while an option at the end of the
  // line is reported as missing its value. With --headless, the refusal of --fps must mention
  // --tick.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } refused[] = {
      {{"--fps", "0"}, "--fps: expected frames a second 1..240, got '0'"},
      {{"--fps", "241"}, "got '241'"},
      {{"--fps", "1000"}, "got '1000'"},
      {{"--fps", "10.5"}, "got '10.5'"},
      {{"--fps", "-5"}, "got '-5'"},
      {{"--fps", "+5"}, "got '+5'"},
      {{"--fps", " 5"}, "got ' 5'"},
      {{"--fps="}, "got ''"},
      {{"--fps"}, "missing value after --fps"},
      {{"--on-battery", "Run"}, "--on-battery: expected run or pause, got 'Run'"},
      {{"--on-battery", "stop"}, "got 'stop'"},
      {{"--on-battery="}, "got ''"},
      {{"-s", "--on-battery"}, "missing value after --on-battery"},
      {{"--headless", "--fps", "10"}, "--tick"},
      {{"--headless", "--on-battery", "run"}, "go with a live mode"},
      {{"--version", "--fps", "10"}, "go with a live mode"},
  };
  for (const auto& c : refused) expectRefused(c.args, c.mentions);
}

}  // namespace
