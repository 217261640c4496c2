// What the Plasma wallpaper costs plasmashell and leaves behind, seen from
// outside the shell: screens of different sizes each with smoke of its own,
// memory and OpenGL objects flat over fifty switches to Plasma's colour
// wallpaper and back, no OpenGL errors, the first frame soon after a
// covering window goes, and the CPU figures of docs/costs.md. The shell's
// OpenGL objects, errors and the saver's frames come from a census library
// loaded into it (tests/support/gl_census.cpp).
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "kwin_session.h"
#include "plasma_shell.h"
#include "pictures.h"
#include "power_bus.h"
#include "process_cpu.h"
#include "wayland_session.h"  // readPng, blueDominant

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const int kPictureTimeoutMs = 30000;
const char* const kWisps = kWispsWallpaper;
const char* const kColour = kColourWallpaper;
const char* kImage = "org.kde.image";
const char* kGlKinds[] = {"textures",      "buffers",       "framebuffers", "renderbuffers",
                          "vertex_arrays", "lists",         "programs",     "shaders"};

// Its own heap and the like, which no other process's use of the same
// libraries moves, as it moves the proportional share.
double anonymousMiB(pid_t pid) { return memoryMiB(pid, "status", "RssAnon:"); }
double proportionalMiB(pid_t pid) { return memoryMiB(pid, "smaps_rollup", "Pss:"); }

// The colours of what `wisps --headless` draws at this size after five
// seconds on a fixed clock: the look of smoke over a whole output.
struct Headless {
  ScreenColours colours;
  double centreX = 0, centreY = 0;  // where its light is, as shares of the size
};

// Where a picture's light is, weighted by brightness, as shares of its size.
void lightCentre(const PngPicture& picture, int rows, double* x, double* y) {
  double sum = 0, sumX = 0, sumY = 0;
  for (int row = 0; row < rows && row < picture.height; ++row)
    for (int column = 0; column < picture.width; ++column) {
      const uint8_t* p = &picture.bytes[(static_cast<size_t>(row) * picture.width + column) * 3];
      double light = isLit(p[0], p[1], p[2]) ? p[0] + p[1] + p[2] : 0;
      sum += light, sumX += light * column, sumY += light * row;
    }
  *x = sum > 0 ? sumX / sum / picture.width : -1;
  *y = sum > 0 ? sumY / sum / rows : -1;
}

Headless headless(int width, int height) {
  static std::map<std::pair<int, int>, Headless> drawn;
  auto known = drawn.find({width, height});
  if (known != drawn.end()) return known->second;
  Headless result;
  char pattern[] = "/tmp/wisps-plasma-cost-XXXXXX";
  if (mkdtemp(pattern)) {
    std::string png = std::string(pattern) + "/headless.png";
    std::string command = std::string("'") + WISPS_BINARY + "' --headless --size " + std::to_string(width) + "x" +
                          std::to_string(height) + " --clock 1766000000.000 --pid 1 --frames 250 --png '" + png +
                          "' >/dev/null 2>&1";
    PngPicture picture;
    if (std::system(command.c_str()) == 0 && readPngFile(png, &picture)) {
      result.colours = pictureColours(picture, 0, 0, width, height);
      lightCentre(picture, height, &result.centreX, &result.centreY);
    }
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
  }
  return drawn[{width, height}] = result;
}

double level(const ScreenColours& colours) { return (colours.red + colours.green + colours.blue) / 3; }

// The census's counts for the shell (tests/support/gl_census.cpp); empty
// until it has written them.
std::map<std::string, long> census(const std::string& dir, pid_t pid) {
  std::map<std::string, long> counts;
  std::istringstream lines(readFile(dir + "/census-" + std::to_string(pid)));
  std::string name;
  long value = 0;
  while (lines >> name >> value) counts[name] = value;
  return counts;
}

std::string described(const std::map<std::string, long>& counts) {
  std::string text;
  for (const auto& entry : counts) text += entry.first + " " + std::to_string(entry.second) + ", ";
  return text;
}

class PlasmaWallpaperCost : public ::testing::Test {
 protected:
  std::unique_ptr<KWinSession> started;
  pid_t shell = -1;
  std::string censusDir;

  KWinSession& session() { return *started; }

  // KWin with outputs of these sizes, plasmashell on it with the package
  // in its HOME and, when asked, the census loaded into it.
  void startShell(const std::vector<OutputSize>& sizes, bool withCensus,
                  std::vector<std::string> environment = {}) {
    started = std::make_unique<KWinSession>(sizes);
    ASSERT_TRUE(session().running()) << "KWin did not start: " << session().group.errors();
    if (withCensus) {
      censusDir = session().dir + "/census";
      ASSERT_EQ(std::system(("mkdir -p '" + censusDir + "'").c_str()), 0);
      environment.push_back("LD_PRELOAD=" WISPS_GL_CENSUS);
      environment.push_back("WISPS_GL_CENSUS=" + censusDir);
    }
    shell = startPlasmaWithWisps(&session(), environment);
    ASSERT_GT(shell, 0) << "plasmashell did not come up: " << session().plasma.errors();
    if (withCensus) {
      ASSERT_TRUE(eventually(10000, [&] { return !counts().empty(); })) << "no census from the shell";
    }
  }

  std::map<std::string, long> counts() { return census(censusDir, shell); }
  long saverFrames() { return counts()["saver_frames"]; }

  bool useWallpaper(const std::string& id) { return ::useWallpaper(session(), id); }

  // The saver draws: `frames` more frames than now, within the time-out.
  bool saverDraws(long frames = 10) {
    long before = saverFrames();
    return eventually(kPictureTimeoutMs, [&] { return saverFrames() >= before + frames; });
  }

  // No saver frame over `quietMs`, within the time-out.
  bool saverStill(int quietMs = 600) {
    return eventually(kPictureTimeoutMs, [&] {
      long before = saverFrames();
      std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
      return saverFrames() == before;
    });
  }

  double shellCpu() { return cpuOverFiveSeconds(shell); }
  bool onTheWindows(const std::string& change) { return onNormalWindows(session(), change); }
};

// Two screens of different sizes, two savers: each output's smoke drawn at
// its own size, centred on it, as much of it lit and as bright as the
// headless picture of that size shows.
TEST_F(PlasmaWallpaperCost, ScreensOfTwoSizesEachHaveSmokeAtTheirOwnSize) {
  const std::vector<OutputSize> sizes = {{640, 480}, {800, 600}};
  startShell(sizes, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(useWallpaper(kWisps));
  std::vector<uint8_t> first[2];
  for (int output : {0, 1}) {
    SCOPED_TRACE("output " + std::to_string(output));
    const int width = sizes[output].width, height = sizes[output].height;
    // The panel is at the foot of the first output; above it for both.
    const int rows = output == 0 ? session().panel.y : height;
    ASSERT_GT(rows, height / 2);
    const Headless expected = headless(width, height);
    ASSERT_GT(expected.colours.lit, 0.1) << "no headless picture to compare with";
    PngPicture picture;
    ScreenColours seen;
    double x = -1, y = -1, edges[4] = {};
    bool edgeLit[4] = {};
    bool shown = eventually(kPictureTimeoutMs, [&] {
      if (!readPngFile(session().screenshotFile(output), &picture) || picture.width != width ||
          picture.height != height)
        return false;
      seen = pictureColours(picture, 0, 0, width, rows);
      lightCentre(picture, rows, &x, &y);
      // Smoke out to every edge now and then, as a saver of the output's
      // own size draws it: one of another size leaves a band black.
      const int band = std::min(width, rows) / 8;
      edges[0] = pictureColours(picture, 0, 0, band, rows).lit;
      edges[1] = pictureColours(picture, width - band, 0, band, rows).lit;
      edges[2] = pictureColours(picture, 0, 0, width, band).lit;
      edges[3] = pictureColours(picture, 0, rows - band, width, band).lit;
      for (int edge = 0; edge < 4; ++edge) edgeLit[edge] = edgeLit[edge] || edges[edge] > 0.005;
      return blueDominant(seen) && seen.lit > 0.5 * expected.colours.lit && seen.lit < 2 * expected.colours.lit &&
             level(seen) > 0.6 * level(expected.colours) && level(seen) < 1.6 * level(expected.colours) &&
             std::fabs(x - 0.5) < 0.15 && std::fabs(y - 0.5) < 0.15 &&
             std::all_of(edgeLit, edgeLit + 4, [](bool lit) { return lit; });
    });
    std::printf("[ plasma %dx%d ] lit %.3f (headless %.3f), level %.0f (headless %.0f), light centred at "
                "%.2f %.2f (headless %.2f %.2f), lit at the edges %.3f %.3f %.3f %.3f\n",
                width, height, seen.lit, expected.colours.lit, level(seen), level(expected.colours), x, y,
                expected.centreX, expected.centreY, edges[0], edges[1], edges[2], edges[3]);
    EXPECT_TRUE(shown) << picture.width << "x" << picture.height << "\n"
                       << session().plasma.errors().substr(0, 2000);
    first[output] = picture.bytes;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int output : {0, 1}) {
    PngPicture later;
    ASSERT_TRUE(readPngFile(session().screenshotFile(output), &later));
    EXPECT_NE(first[output], later.bytes) << "output " << output << " stands still";
  }
}

// Fifty switches to Plasma's colour wallpaper and back, as a user trying
// wallpapers does: after a warm-up the shell's memory and its OpenGL
// objects stay where they were, and no OpenGL error comes.
TEST_F(PlasmaWallpaperCost, FiftySwitchesLeaveMemoryAndObjectsFlat) {
  startShell({{640, 480}}, true);
  if (IsSkipped() || HasFatalFailure()) return;
  const int kSwitches = 50, kWarmUp = 10;
  std::vector<std::map<std::string, long>> after(kSwitches);
  std::vector<double> resident(kSwitches), anonymous(kSwitches), proportional(kSwitches);
  std::map<std::string, long> colour, drawing;
  ASSERT_TRUE(useWallpaper(kColour));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long colourFramebuffers = counts()["framebuffers"];
  for (int i = 0; i < kSwitches; ++i) {
    SCOPED_TRACE("switch " + std::to_string(i + 1));
    ASSERT_TRUE(useWallpaper(kWisps));
    ASSERT_TRUE(saverDraws()) << described(counts());
    drawing = counts();
    ASSERT_TRUE(useWallpaper(kColour));
    ASSERT_TRUE(saverStill()) << described(counts());
    // Qt ends the item's renderer and its framebuffer object on a later
    // turn of the render thread, now and then as late as the next switch.
    eventually(2000, [&] { return counts()["framebuffers"] <= colourFramebuffers; });
    after[i] = counts();
    resident[i] = residentMiB(shell);
    anonymous[i] = anonymousMiB(shell);
    proportional[i] = proportionalMiB(shell);
  }
  std::string series;
  for (int i = 0; i < kSwitches; ++i) series += " " + std::to_string(static_cast<int>(resident[i] * 10) / 10.0).substr(0, 5);
  std::printf("[ plasma ] resident after each switch (MiB):%s\n", series.c_str());
  const std::map<std::string, long>& warm = after[kWarmUp - 1];
  const std::map<std::string, long>& last = after[kSwitches - 1];
  std::printf("[ plasma ] drawing: %s\n[ plasma ] after %d switches: %s\n[ plasma ] after %d: %s\n",
              described(drawing).c_str(), kWarmUp, described(warm).c_str(), kSwitches, described(last).c_str());
  std::printf("[ plasma ] plasmashell after switch 1, %d and %d: resident %.1f, %.1f, %.1f MiB; anonymous %.1f, "
              "%.1f, %.1f MiB; proportional %.1f, %.1f, %.1f MiB\n",
              kWarmUp, kSwitches, resident[0], resident[kWarmUp - 1], resident[kSwitches - 1], anonymous[0],
              anonymous[kWarmUp - 1], anonymous[kSwitches - 1], proportional[0], proportional[kWarmUp - 1],
              proportional[kSwitches - 1]);
  // The census sees Qt's own calls too (they come through resolved
  // pointers): the item's framebuffer object and its texture.
  EXPECT_GT(drawing["framebuffers"], warm.at("framebuffers")) << "Qt's framebuffer object not seen";
  EXPECT_GT(drawing["textures"], warm.at("textures") + 1) << "the saver's texture and Qt's not seen";
  // At most what one saver left for a later turn (its framebuffer, its
  // texture and Qt's, the program and shaders that draw them).
  for (const char* kind : kGlKinds)
    EXPECT_LE(last.at(kind), warm.at(kind) + 3) << kind << " grow with the switches";
  EXPECT_EQ(last.at("errors"), 0) << "first error 0x" << std::hex << last.at("first_error");
  // The heap grows in steps of a few MiB now and then (5-8 MiB over these
  // forty switches); a saver's 640x480 picture kept each time would be 48.
  EXPECT_LT(resident[kSwitches - 1] - resident[kWarmUp - 1], 16) << "resident memory grows with the switches";
  EXPECT_LT(anonymous[kSwitches - 1] - anonymous[kWarmUp - 1], 16) << "the heap grows with the switches";
}

// A maximized window covers the screen, then is minimized: no saver frame
// while covered, and the first after it goes comes within 100 ms of the
// KWin script that minimized it (timed by the census against the script's
// own clock, both the system's), on a machine shared with builds.
TEST_F(PlasmaWallpaperCost, TheFirstFrameComesSoonAfterTheWindowGoes) {
  startShell({{640, 480}}, true);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(useWallpaper(kWisps));
  ASSERT_TRUE(saverDraws());
  KWinInput input(session());
  ASSERT_TRUE(input.ready()) << input.helper.errors();
  ASSERT_TRUE(input.send("window wisps-cover 300 200"));
  const int kRounds = 5;
  std::vector<long> delays;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_TRUE(onTheWindows("window.minimized = false; window.setMaximize(true, true);"));
    ASSERT_TRUE(saverStill());
    long covered = saverFrames();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(saverFrames(), covered) << "frames under the maximized window";
    std::string marker = "wisps-test uncovered " + std::to_string(round) + " ";
    ASSERT_TRUE(onTheWindows("print('" + marker + "' + Date.now()); window.minimized = true;"));
    ASSERT_TRUE(saverDraws(1));
    long resumed = counts()["resumed_ms"];
    std::string log = session().group.errors();
    size_t at = log.rfind(marker);
    ASSERT_NE(at, std::string::npos) << "the script did not run";
    long scriptMs = std::atol(log.c_str() + at + marker.size());
    delays.push_back(resumed - scriptMs);
  }
  std::sort(delays.begin(), delays.end());
  std::printf("[ plasma ] first saver frame after the KWin script minimized the window: %ld, %ld, %ld ms "
              "(least, median, most of %d)\n",
              delays.front(), delays[kRounds / 2], delays.back(), kRounds);
  EXPECT_GE(delays.front(), 0);
  EXPECT_LE(delays[kRounds / 2], 100) << "the frame after a pause came late";
}

// The power supply as plasmashell's system bus tells it (a bus of the
// test's own, with stand-ins for UPower and power-profiles-daemon): on
// battery the wallpaper draws nothing, back on the mains it draws again at
// once, and in the power-saver profile at half its rate at most.
TEST_F(PlasmaWallpaperCost, TheWallpaperFollowsThePowerSupply) {
  PowerBus bus;
  ASSERT_TRUE(bus.running()) << "no system bus of the test's own";
  ASSERT_TRUE(bus.startUPower());
  ASSERT_TRUE(bus.startProfiles("balanced"));
  startShell({{640, 480}}, true, {bus.environment()});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(useWallpaper(kWisps));
  ASSERT_TRUE(saverDraws());
  auto framesOverThreeSeconds = [&] {
    long before = saverFrames();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return saverFrames() - before;
  };
  long onMains = framesOverThreeSeconds();

  ASSERT_TRUE(bus.setOnBattery(true));
  EXPECT_TRUE(saverStill()) << "frames on battery";
  long still = saverFrames();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(saverFrames(), still) << "frames on battery";
  ASSERT_TRUE(bus.setOnBattery(false));
  long before = saverFrames();
  EXPECT_TRUE(eventually(1000, [&] { return saverFrames() > before; })) << "no frame back on the mains";

  ASSERT_TRUE(bus.setProfile("power-saver"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  long saving = framesOverThreeSeconds();
  std::printf("[ plasma ] saver frames over 3 s: %ld on the mains, %ld in power-saver\n", onMains, saving);
  EXPECT_GT(saving, 0) << "paused in power-saver";
  EXPECT_LE(saving, 3 * 25 + 3) << "above half the rate in power-saver";
  // Only a shell that drew well above half the rate on the mains shows it halved.
  if (onMains > 3 * 35) {
    EXPECT_LT(saving, onMains * 7 / 10);
  }
}

// What plasmashell spends over 5 s and holds with each wallpaper, on one
// and on two outputs: Plasma's picture (its default), its plain colour,
// Wisps seen, and Wisps with every output covered by a maximized window.
// For docs/costs.md; checked only that a covered Wisps costs within 2 % of
// one processor per output of the colour wallpaper.
class PlasmaCosts : public PlasmaWallpaperCost, public ::testing::WithParamInterface<int> {};

TEST_P(PlasmaCosts, SeenAndCoveredAgainstPlasmasOwn) {
  const int outputs = GetParam();
  startShell(std::vector<OutputSize>(outputs, OutputSize{640, 480}), false);
  if (IsSkipped() || HasFatalFailure()) return;
  struct Figure {
    double cpu, resident, anonymous;
  };
  auto measure = [&] { return Figure{shellCpu(), residentMiB(shell), anonymousMiB(shell)}; };
  ASSERT_TRUE(useWallpaper(kImage));
  Figure image = measure();
  ASSERT_TRUE(useWallpaper(kColour));
  Figure colour = measure();
  ASSERT_TRUE(useWallpaper(kWisps));
  Figure seen = measure();
  // A window for each output, from a helper each (a helper has one).
  std::vector<std::unique_ptr<KWinInput>> inputs;
  for (int output = 0; output < outputs; ++output) {
    inputs.push_back(std::make_unique<KWinInput>(session()));
    ASSERT_TRUE(inputs.back()->ready()) << inputs.back()->helper.errors();
    ASSERT_TRUE(inputs.back()->send("window wisps-cover-" + std::to_string(output) + " 300 200"));
  }
  // One window to each output, each maximized there: KWin 6 names an
  // output by its object in workspace.screens, KWin 5 by its number.
  ASSERT_TRUE(session().runScript("var output = 0;\n" + std::string(kKWinEveryWindow) +
                                  "\n  if (window.normalWindow) { workspace.sendClientToScreen(window, "
                                  "workspace.screens ? workspace.screens[output++] : output++);"
                                  " window.setMaximize(true, true); }\n"));
  Figure covered = measure();
  std::printf("[ plasma %d output%s ] plasmashell CPU over 5 s, resident and anonymous memory: picture %.2f s "
              "%.0f/%.0f MiB, colour %.2f s %.0f/%.0f MiB, Wisps seen %.2f s %.0f/%.0f MiB, Wisps covered %.2f s "
              "%.0f/%.0f MiB\n",
              outputs, outputs > 1 ? "s" : "", image.cpu, image.resident, image.anonymous, colour.cpu,
              colour.resident, colour.anonymous, seen.cpu, seen.resident, seen.anonymous, covered.cpu,
              covered.resident, covered.anonymous);
  EXPECT_GT(seen.cpu, colour.cpu + 0.5 * outputs) << "Wisps costs no more than a plain colour";
  EXPECT_LE(covered.cpu, colour.cpu + 0.02 * 5 * outputs) << "covered, Wisps goes on drawing";
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlasmaCosts, ::testing::Values(1, 2));

}  // namespace
