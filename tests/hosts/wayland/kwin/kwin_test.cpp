// `wisps` on KDE Plasma's compositor, KWin as Debian ships it, on virtual
// outputs: full screen and the wallpaper, each seen on the screen against
// the headless picture; the wallpaper and full screen under Plasma's own
// desktop shell; and the hosts' shared contract (host_contract.h) on two
// outputs, --idle's loop with it.
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "idle_checks.h"
#include "kwin_session.h"
#include "../../host_contract.h"
#include "wayland_session.h"  // readPng, shareOfColour, cpuSeconds, protocolLog

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

namespace {

const int kPictureTimeoutMs = 20000;
const int kExitTimeoutMs = 5000;
const int kWidth = 640, kHeight = 480;

// The lit share of the picture `wisps --headless` draws at the output's
// size after five seconds: what smoke over a whole output looks like.
double headlessShare() { return headlessLitShare(WISPS_BINARY, kWidth, kHeight); }

// The colours of a rectangle of a PNG (all zero when it cannot be read).
ScreenColours areaColours(const std::string& path, const KWinSession::Area& area) {
  return readPngArea(path, area.x, area.y, area.width, area.height);
}

class KWin : public ::testing::Test {
 protected:
  explicit KWin(int outputs = 1) : session(outputs, kWidth, kHeight) {}
  KWinSession session;
  ChildProcess wisps;

  void SetUp() override {
    ASSERT_TRUE(session.running()) << "KWin did not start: " << session.group.errors();
    ASSERT_GT(headlessShare(), 0.1) << "no headless picture to compare with";
  }

  void start(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), WISPS_BINARY);
    std::vector<std::string> all = session.environment();
    all.push_back("DISPLAY=");  // Wayland, not an X server the test runner may have
    all.insert(all.end(), environment.begin(), environment.end());
    ASSERT_TRUE(wisps.start(args, all));
  }

  // Smoke as the headless saver draws it: blue, and at least half as much
  // of the output lit as in the headless picture of the output's size.
  bool smoke(const ScreenColours& colours) {
    return blueDominant(colours) && colours.lit >= 0.5 * headlessShare();
  }

  bool showsSmoke(int output) {
    ScreenColours colours;
    bool shown = eventually(kPictureTimeoutMs, [&] {
      colours = session.screenshot(output);
      return smoke(colours) || (wisps.waitFor(0), wisps.exited());
    }) && !wisps.exited();
    if (!shown)
      std::printf("[ output %d ] %dx%d, lit %.3f (headless %.3f), mean %.0f %.0f %.0f\n", output,
                  colours.width, colours.height, colours.lit, headlessShare(), colours.red,
                  colours.green, colours.blue);
    return shown;
  }

  void expectCleanExit() {
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors().substr(0, 2000);
  }

  void expectStillRunning(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    EXPECT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << ": "
                                   << wisps.errors().substr(0, 2000);
  }
};

class KWinTwoOutputs : public KWin {
 protected:
  KWinTwoOutputs() : KWin(2) {}
};

// KWin offers layer-shell: -s is an overlay on each output, with the
// keyboard to itself, and a key ends it from every output. With
// --xdg-fullscreen each output has a full-screen toplevel, which KWin
// activates one after the other: that is no loss of focus, but another
// window taking it is. (A button and motion are the hosts' contract.)
TEST_F(KWinTwoOutputs, FullScreenCoversEveryOutputAndAKeyOrAnotherWindowEndsIt) {
  const struct {
    const char* how;
    bool xdg;
    std::vector<std::string> ending;  // the helper's lines that end it
  } cases[] = {{"a key", false, {"key 45"}},
               {"--xdg-fullscreen, a key", true, {"key 45"}},
               {"--xdg-fullscreen, another window", true, {"window other 64 64"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    KWinInput input(session);
    ASSERT_TRUE(input.ready()) << input.helper.errors();
    // The pointer in the middle of the first output, wherever KWin put it
    // (KWin 6 starts it on that output's right edge, where motion to the
    // right goes nowhere): into the corner, then out.
    ASSERT_TRUE(input.send("move -5000 -5000"));
    ASSERT_TRUE(input.send("move " + std::to_string(kWidth / 2) + " " + std::to_string(kHeight / 2)));
    wisps = ChildProcess();
    std::vector<std::string> args = {"-s"};
    if (c.xdg) args.push_back("--xdg-fullscreen");
    start(args, {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(showsSmoke(0)) << wisps.errors().substr(0, 2000);
    ASSERT_TRUE(showsSmoke(1)) << wisps.errors().substr(0, 2000);
    // Each output's process logs its own surface: counted until both have.
    int overlays = 0, fullScreens = 0;
    eventually(3000, [&] {
      overlays = fullScreens = 0;
      for (const ProtocolLine& line : protocolLog(wisps.errors())) {
        if (line.text.find(".get_layer_surface(") != std::string::npos &&
            line.text.find(", 3, \"screensaver\")") != std::string::npos)  // 3: the overlay layer
          ++overlays;
        if (line.text.find(".set_fullscreen(") != std::string::npos) ++fullScreens;
      }
      return overlays + fullScreens >= 2;
    });
    EXPECT_EQ(overlays, c.xdg ? 0 : 2);
    EXPECT_EQ(fullScreens, c.xdg ? 2 : 0);
    // Each toplevel has been activated by now; the saver stays.
    if (c.xdg) expectStillRunning(500);
    for (size_t i = 0; i < c.ending.size(); ++i) {
      ASSERT_TRUE(input.send(c.ending[i]));
      if (i + 1 < c.ending.size()) expectStillRunning(500);
    }
    expectCleanExit();
    EXPECT_TRUE(eventually(3000, [&] {
      return !blueDominant(session.screenshot(0)) && !blueDominant(session.screenshot(1));
    })) << "a saver stayed on the screen";
  }
}

// The contract's adapter: KWin's fake input, a KWin script's closeWindow()
// (the title bar's close button and Alt+F4), and both outputs' pictures.
class KWinContract : public KWinTwoOutputs {
 protected:
  static const int kKeyAttempts = 1;  // the helper answers once KWin has had the key
  std::unique_ptr<KWinInput> input;

  void SetUp() override {
    KWinTwoOutputs::SetUp();
    if (HasFatalFailure()) return;
    input.reset(new KWinInput(session));
    ASSERT_TRUE(input->ready()) << input->helper.errors();
  }

  std::vector<std::vector<std::string>> fullScreenModes() { return {{"-s"}, {"-s", "--xdg-fullscreen"}}; }
  void start(const std::vector<std::string>& args) {
    if (args.empty())
      KWin::start(args, {"WAYLAND_DEBUG=client"});  // what checkWindow reads
    else if (args[0] == "--idle")
      KWin::start(args, {"DBUS_SESSION_BUS_ADDRESS="});  // no other saver to give way to
    else
      KWin::start(args);
  }
  bool showsSmoke() { return KWin::showsSmoke(0); }
  // A toplevel of its own, not a layer surface.
  void checkWindow() {
    std::string log = wisps.errors();
    EXPECT_NE(log.find(".set_app_id(\"wisps\")"), std::string::npos);
    EXPECT_EQ(log.find(".get_layer_surface("), std::string::npos);
  }
  bool type(ContractKey key) {
    const int codes[] = {kKeyEscape, kKeyQ, kKeySpace, kKeyX};
    return input->send("key " + std::to_string(codes[static_cast<int>(key)]));
  }
  bool click() { return input->send("click"); }
  bool move(int dx, int dy) { return input->send("move " + std::to_string(dx) + " " + std::to_string(dy)); }
  // The middle of the first output, wherever KWin put the pointer (KWin 6
  // starts it on that output's right edge, where motion to the right goes
  // nowhere): into the corner, then out.
  void placePointer() {
    input->send("move -5000 -5000");
    input->send("move " + std::to_string(kWidth / 2) + " " + std::to_string(kHeight / 2));
  }
  // The pointer is seen on the saver first: a nudge and back.
  void pointerOnTheSaver() {
    input->send("move 1 0");
    input->send("move -1 0");
  }
  std::string closeRequest() {
    if (!session.runScript(std::string(kKWinEveryWindow) + "\n"
                           "  if (window.resourceClass == 'wisps') window.closeWindow();\n"))
      return "KWin did not take the script that closes the window";
    return "";
  }
  bool nothingLeft() { return !blueDominant(session.screenshot(0)) && !blueDominant(session.screenshot(1)); }
  bool covered() { return KWin::showsSmoke(0) && KWin::showsSmoke(1); }
  bool keepBusy(int) { return input->send("key " + std::to_string(kKeySpace)); }
  // Its stderr less the protocol log the window's case asks for.
  std::string complaints() {
    std::string said, line;
    std::istringstream lines(wisps.errors());
    while (std::getline(lines, line))
      if (line.empty() || line[0] != '[') said += line + "\n";
    return said;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(KWin, HostContract, KWinContract);

namespace {

// The wallpaper: behind windows on every output, taking no input, until
// SIGTERM.
TEST_F(KWinTwoOutputs, TheWallpaperIsBelowWindowsAndInputEndsNothing) {
  KWinInput input(session);
  ASSERT_TRUE(input.ready()) << input.helper.errors();
  start({"--wallpaper"});
  ASSERT_TRUE(showsSmoke(0)) << wisps.errors();
  ASSERT_TRUE(showsSmoke(1)) << wisps.errors();
  std::vector<pid_t> drawing = childrenOf(wisps.pid);
  ASSERT_EQ(drawing.size(), 2u) << "one process for each output";

  // Keys, buttons and motion over it end nothing: the same processes draw
  // on after them.
  for (const char* line : {"key 45", "key 1", "click", "move 40 30", "move -300 10"})
    ASSERT_TRUE(input.send(line));
  expectStillRunning(500);
  EXPECT_EQ(childrenOf(wisps.pid), drawing);

  // A window maps above it: the helper's grey one, all of it to be seen,
  // with the smoke around it, on whichever output KWin put it.
  ASSERT_TRUE(input.send("window other 200 150"));
  const double windowShare = 200.0 * 150 / (kWidth * kHeight);
  int covered = -1;
  EXPECT_TRUE(eventually(5000, [&] {
    for (int output : {0, 1})
      if (shareOfColour(session.screenshotFile(output), 0x40, 0x40, 0x40) >= windowShare) covered = output;
    return covered >= 0;
  })) << "the window is not above the wallpaper";
  if (covered >= 0) {
    EXPECT_TRUE(blueDominant(session.screenshot(covered)));
  }

  // KWin keeps calling for frames under a window that covers the whole
  // output, so the wallpaper there goes on drawing: measured, to be seen.
  ASSERT_TRUE(input.send("close"));
  ASSERT_TRUE(input.send("window other " + std::to_string(kWidth) + " " + std::to_string(kHeight)));
  covered = -1;
  EXPECT_TRUE(eventually(5000, [&] {
    for (int output : {0, 1})
      if (shareOfColour(session.screenshotFile(output), 0x40, 0x40, 0x40) > 0.99) covered = output;
    return covered >= 0;
  })) << "no output covered by the window";
  double before[2] = {cpuSeconds(drawing[0]), cpuSeconds(drawing[1])};
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  double used[2] = {cpuSeconds(drawing[0]) - before[0], cpuSeconds(drawing[1]) - before[1]};
  std::printf("[ kwin wallpaper ] CPU over 3 s of the two outputs' processes, one covered: %.2f s, %.2f s\n",
              used[0], used[1]);

  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
  EXPECT_TRUE(eventually(3000, [&] { return !blueDominant(session.screenshot(0)); }))
      << "the wallpaper stayed";
}

// Plasma's desktop as it starts the first time: its own background on
// every output and a panel at the bottom. The wallpaper shows above that
// background and below the panel, whether it started before Plasma's shell
// or after; -s covers both, and a key ends it.
class KWinPlasma : public KWin {};  // each case makes its own session

TEST_F(KWinPlasma, TheWallpaperIsAbovePlasmasBackgroundAndBelowItsPanel) {
  for (bool wallpaperFirst : {false, true}) {
    SCOPED_TRACE(wallpaperFirst ? "the wallpaper started first" : "Plasma started first");
    KWinSession plasma(1, kWidth, kHeight);
    ASSERT_TRUE(plasma.running()) << "KWin did not start: " << plasma.group.errors();
    wisps = ChildProcess();
    std::vector<std::string> environment = plasma.environment();
    environment.push_back("DISPLAY=");
    if (wallpaperFirst) {
      ASSERT_TRUE(wisps.start({WISPS_BINARY, "--wallpaper"}, environment));
    }
    ASSERT_TRUE(plasma.startPlasma()) << "plasmashell did not come up: " << plasma.plasma.errors();
    // Where the panel is drawn: Plasma 6's panel floats, a margin around
    // it in its window showing what is below.
    const KWinSession::Area dock = plasma.panel;
    const int margin = dock.height / 4;
    const KWinSession::Area panel = {dock.x + margin, dock.y + margin, dock.width - 2 * margin,
                                     dock.height - 2 * margin};
    const KWinSession::Area above = {0, 0, kWidth, dock.y};
    ASSERT_GT(panel.height, 0);
    std::string shot = plasma.screenshotFile(0);
    ScreenColours panelBefore = areaColours(shot, panel);
    if (!wallpaperFirst) {
      // Plasma's background picture lights every pixel; smoke leaves most
      // black. The shell loads the picture after its panel shows.
      ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
        shot = plasma.screenshotFile(0);
        return areaColours(shot, above).lit > 0.95;
      })) << "no background picture from Plasma: lit " << areaColours(shot, above).lit;
      ASSERT_TRUE(wisps.start({WISPS_BINARY, "--wallpaper"}, environment));
    }
    auto smokeAbove = [&](const std::string& path) {
      ScreenColours colours = areaColours(path, above);
      return smoke(colours) && colours.lit < 0.9;
    };
    // The panel is light grey, over anything.
    auto panelShown = [&](const std::string& path) {
      ScreenColours now = areaColours(path, panel);
      return now.lit > 0.9 && now.red > 100 && now.green > 100 && now.blue > 100;
    };
    ASSERT_TRUE(panelShown(shot)) << "no panel: mean " << panelBefore.red << " " << panelBefore.green
                                  << " " << panelBefore.blue << ", lit " << panelBefore.lit;
    bool shown = eventually(kPictureTimeoutMs, [&] {
      shot = plasma.screenshotFile(0);
      return (smokeAbove(shot) && panelShown(shot)) || wisps.waitFor(0);
    });
    ScreenColours colours = areaColours(shot, above), panelNow = areaColours(shot, panel);
    EXPECT_TRUE(shown && !wisps.exited())
        << "above the panel: lit " << colours.lit << ", mean " << colours.red << " " << colours.green
        << " " << colours.blue << "; the panel: lit " << panelNow.lit << ", mean " << panelNow.red
        << " " << panelNow.green << " " << panelNow.blue << " " << wisps.errors();
    if (wallpaperFirst) {
      wisps.signal(SIGTERM);
      expectCleanExit();
      continue;
    }

    // The saver over it all: smoke where the panel was too.
    KWinInput input(plasma);
    ASSERT_TRUE(input.ready()) << input.helper.errors();
    ChildProcess saver;
    ASSERT_TRUE(saver.start({WISPS_BINARY, "-s"}, environment));
    EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
      shot = plasma.screenshotFile(0);
      return (smoke(readPng(shot)) && areaColours(shot, panel).lit < 0.9) || saver.waitFor(0);
    }) && !saver.exited()) << "the panel stayed above -s: " << saver.errors();
    // On a loaded machine the saver may take the keyboard only after the
    // first key.
    bool ended = false;
    for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
      ASSERT_TRUE(input.send("key " + std::to_string(kKeyX)));
      ended = saver.waitFor(1500);
    }
    ASSERT_TRUE(ended) << "-s did not end on a key";
    EXPECT_EQ(saver.exitCode(), 0) << saver.errors();
    EXPECT_TRUE(eventually(5000, [&] { return panelShown(plasma.screenshotFile(0)); }))
        << "the panel did not come back";
    wisps.signal(SIGTERM);
    expectCleanExit();
  }
}

}  // namespace
