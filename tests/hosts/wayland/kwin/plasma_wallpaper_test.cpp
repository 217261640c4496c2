// The Plasma wallpaper inside plasmashell on KWin: smoke on the desktop
// below the panel, no frames while a window covers the screen, and smoke on
// the lock screen's greeter. The package is installed into the session's
// HOME, the QML module found in the build.
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "kwin_session.h"
#include "plasma_shell.h"
#include "pictures.h"
#include "process_cpu.h"
#include "wayland_session.h"  // readPng, blueDominant

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

const int kWidth = 640, kHeight = 480;
const int kPictureTimeoutMs = 30000;
const char* const kWisps = kWispsWallpaper;
const char* const kColour = kColourWallpaper;

// The lit share and mean of what `wisps --headless` draws at this size
// after five seconds.
ScreenColours headlessPicture() {
  static ScreenColours picture;
  static bool done = false;
  if (done) return picture;
  done = true;
  char pattern[] = "/tmp/wisps-plasma-headless-XXXXXX";
  if (!mkdtemp(pattern)) return picture;
  std::string dir = pattern, png = dir + "/headless.png";
  std::string command = std::string(WISPS_BINARY) + " --headless --size " + std::to_string(kWidth) + "x" +
                        std::to_string(kHeight) + " --frames 250 --png " + png + " >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) picture = readPng(png);
  std::system(("rm -rf '" + dir + "'").c_str());
  return picture;
}

// Smoke as the headless saver draws it: blue, at least half as much of the
// screen lit and no more than all of it, not a picture wallpaper's.
bool smoke(const ScreenColours& colours) {
  ScreenColours headless = headlessPicture();
  return blueDominant(colours) && colours.lit >= 0.5 * headless.lit && colours.lit < 0.9;
}

class PlasmaWallpaper : public ::testing::Test {
 protected:
  explicit PlasmaWallpaper(int outputs = 1) : outputs(outputs) {}
  const int outputs;
  std::unique_ptr<KWinSession> started;
  pid_t shell = -1;

  void SetUp() override {
    started = std::make_unique<KWinSession>(outputs, kWidth, kHeight);
    KWinSession& session = *started;
    ASSERT_TRUE(session.running()) << "KWin did not start: " << session.group.errors();
    ASSERT_GT(headlessPicture().lit, 0.1) << "no headless picture to compare with";
    shell = startPlasmaWithWisps(&session);
    ASSERT_GT(shell, 0) << "plasmashell did not come up: " << session.plasma.errors();
  }

  KWinSession& session() { return *started; }

  bool useWallpaper(const std::string& id) { return ::useWallpaper(session(), id); }

  bool showsSmoke(int output = 0) {
    ScreenColours colours;
    bool shown = eventually(kPictureTimeoutMs, [&] { return smoke(colours = session().screenshot(output)); });
    if (!shown)
      std::printf("[ plasma output %d ] lit %.3f (headless %.3f), mean %.0f %.0f %.0f\n%s\n", output,
                  colours.lit, headlessPicture().lit, colours.red, colours.green, colours.blue,
                  session().plasma.errors().substr(0, 3000).c_str());
    return shown;
  }

  double shellCpu() { return cpuOverFiveSeconds(shell); }
  bool onTheWindow(const std::string& change) { return onNormalWindows(session(), change); }
};

TEST_F(PlasmaWallpaper, SmokeOnTheDesktopBelowThePanel) {
  ASSERT_TRUE(useWallpaper(kWisps));
  ASSERT_TRUE(showsSmoke());
  std::string shot = session().screenshotFile(0);
  PngPicture picture;
  ASSERT_TRUE(readPngFile(shot, &picture));
  // The panel: light grey over its whole width.
  const KWinSession::Area& panel = session().panel;
  double panelLit = 0, count = 0;
  for (int y = panel.y + panel.height / 4; y < panel.y + panel.height * 3 / 4 && y < picture.height; ++y)
    for (int x = panel.x; x < panel.x + panel.width && x < picture.width; ++x) {
      const uint8_t* p = &picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3];
      count += 1;
      panelLit += p[0] > 100 && p[1] > 100 && p[2] > 100;
    }
  EXPECT_GT(count > 0 ? panelLit / count : 0, 0.8) << "no panel over the smoke";
  // Moving: a later picture differs.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PngPicture later;
  ASSERT_TRUE(readPngFile(session().screenshotFile(0), &later));
  EXPECT_NE(picture.bytes, later.bytes) << "the smoke stands still";
}

// Switched to and fro, as a user trying wallpapers does: smoke every time,
// more times than the process has saver windows, and memory flat.
TEST_F(PlasmaWallpaper, SwitchedToAndFroItComesBackEveryTime) {
  const int kSwitches = 12;
  double memory[kSwitches] = {};
  for (int i = 0; i < kSwitches; ++i) {
    SCOPED_TRACE("switch " + std::to_string(i + 1));
    ASSERT_TRUE(useWallpaper(kWisps));
    ASSERT_TRUE(showsSmoke());
    ASSERT_TRUE(useWallpaper(kColour));
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return !smoke(session().screenshot(0)); }));
    memory[i] = residentMiB(shell);
  }
  std::printf("[ plasma ] plasmashell resident after switch 2: %.0f MiB, after %d: %.0f MiB\n", memory[1], kSwitches,
              memory[kSwitches - 1]);
  EXPECT_LT(memory[kSwitches - 1] - memory[1], 10) << "memory grows with every switch";
}

// Two screens, two savers: each output its own smoke, both moving.
class PlasmaTwoOutputs : public PlasmaWallpaper {
 protected:
  PlasmaTwoOutputs() : PlasmaWallpaper(2) {}
};

TEST_F(PlasmaTwoOutputs, EachScreenHasSmokeOfItsOwn) {
  ASSERT_TRUE(useWallpaper(kWisps));
  std::vector<uint8_t> first[2], later[2];
  for (int output : {0, 1}) {
    ASSERT_TRUE(showsSmoke(output));
    PngPicture picture;
    ASSERT_TRUE(readPngFile(session().screenshotFile(output), &picture));
    first[output] = picture.bytes;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int output : {0, 1}) {
    PngPicture picture;
    ASSERT_TRUE(readPngFile(session().screenshotFile(output), &picture));
    later[output] = picture.bytes;
    EXPECT_NE(first[output], later[output]) << "output " << output << " stands still";
  }
  // Where each output's smoke is: savers of their own put it in different
  // places, one saver shared by both puts it in the same (the panel on the
  // first output left out).
  double both = 0, either = 0;
  for (int y = 0; y < session().panel.y; ++y)
    for (int x = 0; x < kWidth; ++x) {
      size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
      bool lit[2];
      for (int output : {0, 1}) lit[output] = isLit(later[output][at], later[output][at + 1], later[output][at + 2]);
      both += lit[0] && lit[1];
      either += lit[0] || lit[1];
    }
  double overlap = either > 0 ? both / either : 1;
  std::printf("[ plasma ] plasmashell CPU over 5 s with Wisps on two outputs: %.2f s, resident %.0f MiB\n",
              shellCpu(), residentMiB(shell));
  std::printf("[ plasma ] smoke lit on both outputs: %.2f of where it is lit on either\n", overlap);
  EXPECT_LT(overlap, 0.6) << "the two outputs show the same smoke";
}

// Maximized, full screen, minimized: no frames while covered, at the cost
// of Plasma's plain colour wallpaper; frames again when the window goes.
TEST_F(PlasmaWallpaper, ACoveringWindowStopsItsFrames) {
  // Plasma starts with its picture wallpaper.
  double image = shellCpu(), imageMemory = residentMiB(shell);
  ASSERT_TRUE(useWallpaper(kColour));
  double colour = shellCpu(), colourMemory = residentMiB(shell);
  ASSERT_TRUE(useWallpaper(kWisps));
  ASSERT_TRUE(showsSmoke());
  double shown = shellCpu();
  std::printf("[ plasma ] plasmashell CPU over 5 s: picture wallpaper %.2f s, colour %.2f s, Wisps %.2f s; "
              "resident %.0f, %.0f, %.0f MiB\n", image, colour, shown, imageMemory, colourMemory, residentMiB(shell));
  ASSERT_GT(shown, colour + 0.5) << "Wisps costs no more than a plain colour: nothing to see paused";

  KWinInput input(session());
  ASSERT_TRUE(input.ready()) << input.helper.errors();
  ASSERT_TRUE(input.send("window wisps-cover 300 200"));
  // Within 2 % of one processor over the five seconds.
  const double allowance = 0.02 * 5;
  struct Cover {
    const char* name;
    const char* change;
  };
  for (Cover cover : {Cover{"maximized", "window.setMaximize(true, true);"},
                      Cover{"full screen", "window.setMaximize(false, false); window.fullScreen = true;"}}) {
    SCOPED_TRACE(cover.name);
    ASSERT_TRUE(onTheWindow(cover.change));
    double covered = shellCpu();
    std::printf("[ plasma ] plasmashell CPU over 5 s under a %s window: %.2f s\n", cover.name, covered);
    EXPECT_LE(covered, colour + allowance);
  }
  ASSERT_TRUE(onTheWindow("window.fullScreen = false; window.setMaximize(true, true); window.minimized = true;"));
  double uncovered = shellCpu();
  std::printf("[ plasma ] plasmashell CPU over 5 s with the window minimized: %.2f s\n", uncovered);
  EXPECT_GT(uncovered, colour + 0.5) << "the smoke did not come back";
  EXPECT_TRUE(showsSmoke());
}

// The lock screen's greeter in its test mode, with the wallpaper asked for
// in kscreenlockerrc: smoke under its clock.
TEST_F(PlasmaWallpaper, TheLockScreenShowsSmokeUnderTheClock) {
  {
    std::ofstream config(session().dir + "/home/.config/kscreenlockerrc");
    config << "[Greeter]\nWallpaperPlugin=" << kWisps << "\n";
  }
  ChildProcess greeter;
  std::vector<std::string> environment = session().environment();
  environment.insert(environment.end(), {"HOME=" + session().dir + "/home", "QT_QPA_PLATFORM=wayland", "DISPLAY=",
                                         "QML2_IMPORT_PATH=" WISPS_QML_DIR});
  ASSERT_TRUE(greeter.start({"/usr/lib/x86_64-linux-gnu/libexec/kscreenlocker_greet", "--testing"}, environment));
  ScreenColours colours;
  bool shown = eventually(kPictureTimeoutMs, [&] {
    colours = session().screenshot(0);
    return smoke(colours) || greeter.waitFor(0);
  }) && !greeter.exited();
  EXPECT_TRUE(shown) << "lit " << colours.lit << ", mean " << colours.red << " " << colours.green << " "
                     << colours.blue << "\n" << greeter.errors().substr(0, 3000);
  greeter.signal(SIGTERM);
  if (!greeter.waitFor(5000)) greeter.signal(SIGKILL);
  greeter.waitFor(1000);
}

}  // namespace
