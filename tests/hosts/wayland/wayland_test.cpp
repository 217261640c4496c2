// `wisps` on a headless sway of its own: the window, full screen on every
// output, an idle daemon starting it, and no compositor; and the hosts'
// shared contract (host_contract.h) on two outputs, --idle's loop with it.
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "wayland_session.h"
#include "../host_contract.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;

class Wayland : public ::testing::Test {
 protected:
  explicit Wayland(int outputs = 1) : session(outputs) {}
  SwaySession session;
  ChildProcess wisps;

  void SetUp() override { ASSERT_TRUE(session.running()) << "sway did not start"; }

  void start(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), WISPS_BINARY);
    std::vector<std::string> all = session.environment();
    all.push_back("DISPLAY=");  // Wayland, not an X server the test runner may have
    all.insert(all.end(), environment.begin(), environment.end());
    ASSERT_TRUE(wisps.start(args, all));
  }

  bool showsSmoke(const std::string& output) {
    return eventually(kPictureTimeoutMs, [&] {
      ScreenColours colours = session.screenshot(output);
      return (smokeSeen(colours)) || (wisps.waitFor(0), wisps.exited());
    }) && !wisps.exited();
  }

  int fullScreenSavers() {
    std::string tree = session.message("-t get_tree");
    int count = 0;
    for (size_t at = tree.find("\"app_id\": \"wisps\""); at != std::string::npos;
         at = tree.find("\"app_id\": \"wisps\"", at + 1))
      ++count;
    return count;
  }

  void expectCleanExit() {
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
    EXPECT_EQ(wisps.errors(), "");
  }

  // wtype's keyboard is new to the seat each time, and a loaded machine may
  // bind it after the key has gone: a key that must end the saver is typed
  // again until it has, a few times at most.
  void typeUntilEnded(const std::string& keys) {
    for (int attempt = 0; attempt < 4 && !wisps.waitFor(0); ++attempt) {
      ASSERT_EQ(session.run("wtype -s 200 " + keys), 0);
      if (wisps.waitFor(1500)) break;
    }
  }

  void expectStillRunning(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    EXPECT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << ": " << wisps.errors();
  }
};

class TwoOutputs : public Wayland {
 protected:
  TwoOutputs() : Wayland(2) {}
};

// A compositor that stops answering (stopped here, as a hung one is)
// cannot keep a stopped saver: within about a second it has ended, with
// the status of a stop.
TEST_F(Wayland, AStopEndsTheSaverWithinASecondEvenWhenTheCompositorIsStalled) {
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--wayland"}, {"--wayland", "-s"}}) {
    SCOPED_TRACE(mode.back());
    wisps = ChildProcess();
    start(mode);
    ASSERT_TRUE(showsSmoke("HEADLESS-1")) << wisps.errors();
    StalledProcess stalled(session.sway.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // until the saver waits on it
    wisps.signal(SIGTERM);
    EXPECT_TRUE(wisps.waitFor(3000)) << "still waiting for the stalled compositor";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
  }
}

// The contract's adapter: wtype's keys, the pointer helper, sway's `kill`
// (a toplevel's close request), and both outputs' pictures.
class SwayContract : public TwoOutputs {
 protected:
  // wtype's keyboard is new to the seat each time, and a loaded machine may
  // bind it after the key has gone.
  static const int kKeyAttempts = 4;
  std::unique_ptr<PointerHelper> pointerHelper;  // made when a case first needs the pointer

  PointerHelper* pointer() {
    if (!pointerHelper) {
      pointerHelper.reset(new PointerHelper(session));
      EXPECT_TRUE(pointerHelper->ready()) << pointerHelper->helper.errors();
    }
    return pointerHelper.get();
  }

  std::vector<std::vector<std::string>> fullScreenModes() { return {{"-s"}, {"-s", "--xdg-fullscreen"}}; }
  void start(const std::vector<std::string>& args) {
    // A window maps where the focus is: sway 1.10 may have put it on the other output.
    session.message("focus output HEADLESS-1");
    Wayland::start(args, {"DBUS_SESSION_BUS_ADDRESS="});  // no other saver to give way to
  }
  bool showsSmoke() { return Wayland::showsSmoke("HEADLESS-1"); }
  void checkWindow() {
    std::string tree = session.message("-t get_tree");
    EXPECT_NE(tree.find("\"name\": \"Wisps\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"app_id\": \"wisps\""), std::string::npos) << tree;
  }
  bool type(ContractKey key) {
    const char* keys[] = {"-k Escape", "q", "-k space", "x"};
    return session.run(std::string("wtype -s 200 ") + keys[static_cast<int>(key)]) == 0;
  }
  bool click() {
    pointer()->send("click");
    return true;
  }
  bool move(int dx, int dy) {
    pointer()->send("move " + std::to_string(dx) + " " + std::to_string(dy));
    return true;
  }
  // The middle of the first output of the two side by side (nothing of a
  // client's there on a bare sway).
  void placePointer() { pointer()->send("place 320 240 1280 480"); }
  // sway 1.7 tells a surface that maps under the pointer at once; sway 1.10
  // on the next motion, which this is (on the spot, so either is the same
  // point to measure from).
  void pointerOnTheSaver() { placePointer(); }
  std::string closeRequest() {
    session.message("'[app_id=wisps] kill'");
    return "";
  }
  // No toplevel of its and the bare desktop: one colour all over (grey on
  // sway 1.7, black on 1.10), or once a pointer has come, whose software
  // cursor is in the pictures, no smoke.
  bool nothingLeft() {
    if (fullScreenSavers() != 0) return false;
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
      if (pointerHelper ? blueDominant(session.screenshot(output))
                        : !plainPicture(session.screenshotFile(output)))
        return false;
    return true;
  }
  bool covered() {
    return eventually(kPictureTimeoutMs, [&] {
      return (session.smokeOn("HEADLESS-1") && session.smokeOn("HEADLESS-2")) || wisps.waitFor(0);
    }) && !wisps.waitFor(0);
  }
  bool keepBusy(int) { return session.run("wtype x") == 0; }
  std::string complaints() { return wisps.errors(); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, HostContract, SwayContract);

namespace {

// sway offers layer-shell: -s is an overlay on each output, no window at
// all; --xdg-fullscreen a full-screen toplevel on each.
TEST_F(TwoOutputs, FullScreenCoversEveryOutputAndAKeyEndsThemAll) {
  for (bool xdg : {false, true}) {
    SCOPED_TRACE(xdg ? "--xdg-fullscreen" : "layer-shell");
    wisps = ChildProcess();
    std::vector<std::string> args = {"-s"};
    if (xdg) args.push_back("--xdg-fullscreen");
    start(args, {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(showsSmoke("HEADLESS-1")) << wisps.errors().substr(0, 2000);
    ASSERT_TRUE(showsSmoke("HEADLESS-2")) << wisps.errors().substr(0, 2000);
    auto overlaysAsked = [&] {
      int overlays = 0;
      for (const ProtocolLine& line : protocolLog(wisps.errors()))
        if (line.text.find(".get_layer_surface(") != std::string::npos &&
            line.text.find(", 3, \"screensaver\")") != std::string::npos)  // 3: the overlay layer
          ++overlays;
      return overlays;
    };
    int overlays = overlaysAsked();
    if (xdg) {
      EXPECT_EQ(overlays, 0);
      EXPECT_EQ(fullScreenSavers(), 2);
      EXPECT_NE(session.message("-t get_tree").find("\"fullscreen_mode\": 1"), std::string::npos);
    } else {
      // Each output's process logs its own ask; a loaded machine may show
      // both pictures before the second log line is read.
      EXPECT_TRUE(eventually(3000, [&] { return (overlays = overlaysAsked()) == 2; }))
          << overlays << " overlays asked for";
      EXPECT_EQ(fullScreenSavers(), 0) << "a toplevel as well";
      std::string outputs = session.message("-t get_outputs");
      EXPECT_NE(outputs.find("HEADLESS-2"), std::string::npos);
    }
    typeUntilEnded("x");
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0);
    EXPECT_TRUE(eventually(2000, [&] {
      return fullScreenSavers() == 0 && !blueDominant(session.screenshot("HEADLESS-1")) &&
             !blueDominant(session.screenshot("HEADLESS-2"));
    })) << "a saver stayed";
  }
}

// Focus can be lost only by a toplevel: an overlay keeps the keyboard.
TEST_F(Wayland, AFullScreenToplevelEndsOnLosingTheFocus) {
  PointerHelper pointer(session);
  ASSERT_TRUE(pointer.ready()) << pointer.helper.errors();
  start({"-s", "--xdg-fullscreen"});
  ASSERT_TRUE(showsSmoke("HEADLESS-1")) << wisps.errors();
  pointer.send("window other");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.message("'[app_id=other] focus'");
  expectCleanExit();
}

TEST_F(Wayland, AnIdleDaemonBringsItUpAndInputEndsIt) {
  // Once input ends the saver, the daemon starts it again after the next
  // idle second: the end is told by the marker its command leaves.
  std::string ended = session.runtimeDir + "/ended";
  ChildProcess idle;
  ASSERT_TRUE(idle.start({"swayidle", "-w", "timeout", "1",
                          std::string(WISPS_BINARY) + " -s; echo $? >> " + ended},
                         session.environment()));
  EXPECT_TRUE(eventually(6000, [&] {
    ScreenColours colours = session.screenshot("HEADLESS-1");
    return smokeSeen(colours);
  })) << idle.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bool endedByInput = false;
  for (int attempt = 0; attempt < 4 && !endedByInput; ++attempt) {
    ASSERT_EQ(session.run("wtype -s 200 x"), 0);
    endedByInput = eventually(1500, [&] { return readFile(ended) == "0\n"; });
  }
  EXPECT_TRUE(endedByInput) << readFile(ended);
  idle.signal(SIGTERM);
  idle.waitFor(2000);
}

TEST_F(Wayland, ThePictureIsKeptWhereBuffersAreNot) {
  // zink on lavapipe hands out buffers that do not hold the last frame.
  start({}, {"MESA_LOADER_DRIVER_OVERRIDE=zink", "LIBGL_ALWAYS_SOFTWARE=1"});
  EXPECT_TRUE(showsSmoke("HEADLESS-1")) << wisps.errors();
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

// The wallpaper: behind windows on every output, input ends nothing, it
// costs nothing while a full-screen window covers it, it follows an output
// going and coming, and SIGTERM ends it.
TEST_F(TwoOutputs, TheWallpaperDrawsBehindWindowsAndSurvivesInput) {
  PointerHelper other(session);
  ASSERT_TRUE(other.ready()) << other.helper.errors();
  start({"--wallpaper"});
  ASSERT_TRUE(showsSmoke("HEADLESS-1")) << wisps.errors();
  ASSERT_TRUE(showsSmoke("HEADLESS-2")) << wisps.errors();
  EXPECT_EQ(fullScreenSavers(), 0) << "a window, not a wallpaper";

  // Keys, buttons and motion over it end nothing: the same processes draw
  // on after them.
  std::vector<pid_t> before = childrenOf(wisps.pid);
  EXPECT_EQ(before.size(), 2u);
  other.send("move 1 0");
  other.send("move 40 30");
  other.send("click");
  ASSERT_EQ(session.run("wtype -s 100 x"), 0);
  expectStillRunning(500);
  EXPECT_EQ(childrenOf(wisps.pid), before);

  // A window maps above it (the helper's grey one, at the top left of its
  // tile), on the first output: sway 1.10 may have put the focus, where
  // windows map, on the other.
  session.message("focus output HEADLESS-1");
  other.send("window other");
  ASSERT_TRUE(eventually(3000, [&] {
    return session.message("-t get_tree").find("\"app_id\": \"other\"") != std::string::npos;
  }));
  // The helper's 64x64 window is grey 0x404040, all of it to be seen.
  EXPECT_TRUE(eventually(3000, [&] {
    return shareOfColour(session.screenshotFile("HEADLESS-1"), 0x40, 0x40, 0x40) >= 64.0 * 64 / (640 * 480);
  })) << "the window is not above the wallpaper";
  EXPECT_TRUE(blueDominant(session.screenshot("HEADLESS-1")));
  // Under a full-screen window it sees no frame callbacks and waits: of
  // the two outputs' processes, the covered one costs next to nothing.
  session.message("'[app_id=other] fullscreen enable'");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(blueDominant(session.screenshot("HEADLESS-1"))) << "the wallpaper is on top";
  std::vector<pid_t> drawing = childrenOf(wisps.pid);
  ASSERT_EQ(drawing, before);
  double start[2] = {cpuSeconds(drawing[0]), cpuSeconds(drawing[1])};
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  double used[2] = {cpuSeconds(drawing[0]) - start[0], cpuSeconds(drawing[1]) - start[1]};
  std::printf("[ wallpaper ] CPU over 3 s: covered %.3f s, seen %.3f s\n", std::min(used[0], used[1]),
              std::max(used[0], used[1]));
  EXPECT_LE(std::min(used[0], used[1]), 0.02 * std::max(used[0], used[1]));
  session.message("'[app_id=other] kill'");

  // A new output gets a wallpaper of its own. (Going and coming back are
  // tried in wayland_outputs_test, on a sway nested in another, whose
  // outputs can be unplugged.)
  session.message("create_output");
  EXPECT_TRUE(eventually(5000, [&] { return childrenOf(wisps.pid).size() == 3; }));
  EXPECT_TRUE(showsSmoke("HEADLESS-3")) << "no wallpaper on the new output";

  wisps.signal(SIGTERM);
  expectCleanExit();
}

// On a scaled output the buffer is at the output's own pixels, never at
// the logical size stretched, and no commit is larger than the configure.
// sway 1.7 has no fractional-scale-v1: at 1.5 it asks for scale 2 and
// shrinks, which is as sharp as it gets there; sway 1.10 tells the
// surface 1.5 itself (preferred_scale 180, in 120ths), and the buffer is
// the logical size times that.
TEST(WaylandScaled, FullScreenDrawsAtTheOutputsPixels) {
  const struct {
    const char* scale;
    int logicalWidth, logicalHeight;  // 640x480 over the scale, as sway rounds it
    int bufferScale;                  // the integer scale told where no fractional one is
    bool xdg;                         // a full-screen toplevel, whose first configure is 0x0
  } cases[] = {{"2", 320, 240, 2, false}, {"2", 320, 240, 2, true}, {"1.5", 426, 320, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("scale ") + c.scale + (c.xdg ? " --xdg-fullscreen" : ""));
    SwaySession session(1, std::string("scale ") + c.scale);
    ASSERT_TRUE(session.running()) << "sway did not start";
    ChildProcess wisps;
    std::vector<std::string> environment = session.environment();
    environment.push_back("DISPLAY=");
    environment.push_back("WAYLAND_DEBUG=client");
    std::vector<std::string> args = {WISPS_BINARY, "-s"};
    if (c.xdg) args.push_back("--xdg-fullscreen");
    ASSERT_TRUE(wisps.start(args, environment));
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
      ScreenColours colours = session.screenshot("HEADLESS-1");
      return smokeSeen(colours);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // past any rebuild
    std::string shot = session.screenshotFile("HEADLESS-1");
    double doubled = doubledBlockShare(shot);
    std::string log = wisps.errors();
    SurfaceSizes sizes = surfaceSizes(log);
    wisps.signal(SIGTERM);
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
    EXPECT_EQ(wisps.exitCode(), 0);

    // The fractional scale the compositor told, if it offers one.
    int scale120 = 0;
    for (const ProtocolLine& line : protocolLog(log)) {
      size_t at = line.text.find(".preferred_scale(");
      if (at != std::string::npos && line.text.find("-> ") == std::string::npos)
        scale120 = std::atoi(line.text.c_str() + at + std::strlen(".preferred_scale("));
    }
    int width = c.logicalWidth * c.bufferScale, height = c.logicalHeight * c.bufferScale;
    if (scale120 > 0) {
      width = static_cast<int>(std::lround(c.logicalWidth * scale120 / 120.0));
      height = static_cast<int>(std::lround(c.logicalHeight * scale120 / 120.0));
    }
    std::printf("[ scale %s%s ] fractional %d/120; %zu buffers, first %dx%d; doubled 2x2 blocks %.3f\n",
                c.scale, c.xdg ? ", xdg" : "", scale120,
                sizes.buffers.size(), sizes.buffers.empty() ? 0 : sizes.buffers[0].first,
                sizes.buffers.empty() ? 0 : sizes.buffers[0].second, doubled);
    EXPECT_EQ(sizes.oversized, "");
    ASSERT_FALSE(sizes.buffers.empty()) << "no buffers seen in the protocol log";
    for (const auto& buffer : sizes.buffers) {
      EXPECT_EQ(buffer.first, width);
      EXPECT_EQ(buffer.second, height);
    }
    EXPECT_GE(doubled, 0);
    EXPECT_LT(doubled, 0.7) << "the picture is made of doubled pixels";
  }
}

// A change of scale is a change of size: the saver is made again at the
// new pixels once it holds, and meanwhile no commit is too large.
TEST(WaylandScaled, AWindowFollowsAChangeOfScale) {
  SwaySession session;
  ASSERT_TRUE(session.running()) << "sway did not start";
  ChildProcess wisps;
  std::vector<std::string> environment = session.environment();
  environment.push_back("DISPLAY=");
  environment.push_back("WAYLAND_DEBUG=client");
  ASSERT_TRUE(wisps.start({WISPS_BINARY}, environment));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
    ScreenColours colours = session.screenshot("HEADLESS-1");
    return smokeSeen(colours);
  }));
  session.message("output HEADLESS-1 scale 2");
  // The settling wait, the new saver and its first frame.
  SurfaceSizes sizes;
  bool doubledSize = eventually(5000, [&] {
    sizes = surfaceSizes(wisps.errors());
    return !sizes.buffers.empty() && !sizes.configures.empty() &&
           sizes.buffers.back().first == 2 * sizes.configures.back().first &&
           sizes.buffers.back().second == 2 * sizes.configures.back().second;
  });
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(sizes.oversized, "");
  ASSERT_FALSE(sizes.buffers.empty());
  ASSERT_FALSE(sizes.configures.empty());
  EXPECT_TRUE(doubledSize) << "last buffer " << sizes.buffers.back().first << "x"
                           << sizes.buffers.back().second << " for a configure of "
                           << sizes.configures.back().first << "x" << sizes.configures.back().second;
}

// Not tuned to one compositor: weston's desktop shell shows it too. Its
// headless seat has no input, so only the picture is checked; and the
// wallpaper, which needs layer-shell, is refused there.
TEST(WaylandOnWeston, TheWindowShowsSmokeAndTheWallpaperIsRefused) {
  char pattern[] = "/tmp/wisps-weston-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string runtime = pattern;
  ChildProcess weston;
  ASSERT_TRUE(weston.start({"weston", "--backend=headless-backend.so", "--use-gl",
                            "--shell=desktop-shell.so", "--socket=wayland-weston", "--debug",
                            "--width=1280", "--height=800"},
                           {"XDG_RUNTIME_DIR=" + runtime}));
  ASSERT_TRUE(eventually(10000, [&] { return access((runtime + "/wayland-weston").c_str(), F_OK) == 0; }))
      << weston.errors();
  ChildProcess wisps;
  ASSERT_TRUE(wisps.start({WISPS_BINARY},
                          {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-weston", "DISPLAY="}));
  // The shell fades a new window in for a moment; the smoke comes after.
  bool smoke = eventually(15000, [&] {
    std::string shot = runtime + "/shot.png";
    std::string command = "cd '" + runtime + "' && rm -f wayland-screenshot-*.png && XDG_RUNTIME_DIR='" +
                          runtime + "' WAYLAND_DISPLAY=wayland-weston weston-screenshooter >/dev/null 2>&1"
                          " && mv wayland-screenshot-*.png shot.png";
    if (std::system(command.c_str()) != 0) return false;
    ScreenColours colours = readPng(shot);
    return smokeSeen(colours);
  });
  EXPECT_TRUE(smoke) << wisps.errors();
  wisps.signal(SIGTERM);
  EXPECT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
  // weston offers no layer-shell: the wallpaper says so in one line.
  ChildProcess wallpaper;
  ASSERT_TRUE(wallpaper.start({WISPS_BINARY, "--wallpaper"},
                              {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-weston", "DISPLAY="}));
  ASSERT_TRUE(wallpaper.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wallpaper.exitCode(), 1);
  std::string said = wallpaper.errors();
  EXPECT_NE(said.find("layer-shell"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  weston.signal(SIGTERM);
  weston.waitFor(3000);
  EXPECT_EQ(std::system(("rm -rf '" + runtime + "'").c_str()), 0);
}

TEST(WaylandWithoutCompositor, ForcedSaysSoOtherwiseFallsBackToX11) {
  ChildProcess forced;
  ASSERT_TRUE(forced.start({WISPS_BINARY, "--wayland", "-s"},
                           {"WAYLAND_DISPLAY=no-such-compositor", "DISPLAY="}));
  ASSERT_TRUE(forced.waitFor(kExitTimeoutMs));
  EXPECT_EQ(forced.exitCode(), 1);
  std::string errors = forced.errors();
  EXPECT_NE(errors.find("Wayland"), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;

  ChildProcess fallback;
  ASSERT_TRUE(fallback.start({WISPS_BINARY, "-s"}, {"WAYLAND_DISPLAY=no-such-compositor", "DISPLAY="}));
  ASSERT_TRUE(fallback.waitFor(kExitTimeoutMs));
  EXPECT_EQ(fallback.exitCode(), 1);
  EXPECT_NE(fallback.errors().find("--headless"), std::string::npos) << fallback.errors();
}

// Two output processes share one log, and libwayland 1.23 writes a line in
// pieces: another process's line can land inside one (as seen on KWin 6).
TEST(ProtocolLog, LinesTwoProcessesWroteIntoEachOtherArePutBackTogether) {
  const std::string log =
      "[1.000] -> a@1.get_layer_surface(new id b@2, wl_surface@3, wl_out"
      "[1.001] -> a@1.get_layer_surface(new id b@2, wl_surface@3, wl_output@4, 3, \"screensaver\")\n"
      "put@5, 3, \"screensaver\")\n"
      "[1.002] -> b@2.set_anchor(15)\n";
  std::vector<std::string> lines = wholeProtocolLines(log);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[1.000] -> a@1.get_layer_surface(new id b@2, wl_surface@3, wl_output@5, 3, \"screensaver\")");
  EXPECT_EQ(lines[1], "[1.001] -> a@1.get_layer_surface(new id b@2, wl_surface@3, wl_output@4, 3, \"screensaver\")");
  EXPECT_EQ(lines[2], "[1.002] -> b@2.set_anchor(15)");
  EXPECT_EQ(protocolLog(log).size(), 3u);
}

}  // namespace
