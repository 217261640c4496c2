// `wisps --wallpaper` on KWin pauses under a maximized or full-screen
// window through KWin's window list, which KWin grants through the menu
// entry the install puts in place: on two outputs, only the covered one's
// process stops drawing, and it draws again once the window is minimized,
// on a desktop not shown, moved aside by "show desktop", or closed.
// Without the entry it draws on, as before, and says nothing.
// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "kwin_session.h"
#include "process_cpu.h"
#include "wayland_session.h"  // blueDominant, headlessLitShare

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kWidth = 640, kHeight = 480;
const int kPictureTimeoutMs = 20000;
const int kMeasureSeconds = 5;

// The installed menu entry as `cmake --install` writes it, for the program
// where the build has it.
std::string menuEntry() {
  std::string binary = WISPS_BINARY, folder = binary.substr(0, binary.rfind('/'));
  std::string entry = readFile(WISPS_DESKTOP_TEMPLATE), mark = "@WISPS_BINDIR@";
  for (size_t at = entry.find(mark); at != std::string::npos; at = entry.find(mark, at))
    entry.replace(at, mark.size(), folder);
  return entry;
}

class KWinWallpaperPause : public ::testing::Test {
 protected:
  KWinSession session{2, kWidth, kHeight};
  ChildProcess wisps;
  std::vector<pid_t> drawing;  // the two outputs' processes

  void SetUp() override { ASSERT_TRUE(session.running()) << "KWin did not start: " << session.group.errors(); }

  // NOTE: KDE Frameworks look at the menu folders at most every 1.5 s and
  // KWin asks once per connection: the entry is given time to be seen
  // before anything connects.
  void installMenuEntry() {
    std::ofstream(session.dir + "/home/.local/share/applications/wisps.desktop") << menuEntry();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  }

  // The wallpaper on both outputs, and a plain window above it.
  void startUnderAWindow(KWinInput* input) {
    std::vector<std::string> environment = session.environment();
    environment.push_back("DISPLAY=");
    ASSERT_TRUE(wisps.start({WISPS_BINARY, "--wallpaper"}, environment));
    double headless = headlessLitShare(WISPS_BINARY, kWidth, kHeight);
    for (int output : {0, 1})
      ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
        ScreenColours colours = session.screenshot(output);
        return (blueDominant(colours) && colours.lit >= 0.5 * headless) || wisps.waitFor(0);
      }) && !wisps.exited()) << "no smoke on output " << output << ": " << wisps.errors();
    drawing = childrenOf(wisps.pid);
    ASSERT_EQ(drawing.size(), 2u) << "one process for each output";
    ASSERT_TRUE(input->ready()) << input->helper.errors();
    ASSERT_TRUE(input->send("window wisps-cover 300 200"));
  }

  bool onTheWindow(const std::string& change) {
    return session.runScript(std::string(kKWinEveryWindow) + "\n  if (window.resourceClass == 'wisps-cover') { " +
                             change + " }\n");
  }

  // Each output's process's CPU over five seconds, after one to settle.
  std::vector<double> costs() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<double> before, used;
    for (pid_t pid : drawing) before.push_back(processCpuSeconds(pid));
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    for (size_t i = 0; i < drawing.size(); ++i) used.push_back(processCpuSeconds(drawing[i]) - before[i]);
    return used;
  }

  void endWallpaper() {
    wisps.signal(SIGTERM);
    ASSERT_TRUE(wisps.waitFor(5000)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0);
    EXPECT_EQ(wisps.errors(), "");
  }
};

const char* const kMaximize = "window.setMaximize(true, true);";
const char* const kFullScreen = "window.setMaximize(false, false); window.fullScreen = true;";
const char* const kMinimize = "window.fullScreen = false; window.setMaximize(true, true); window.minimized = true;";
// Shown again, maximized, on the first desktop while a second is shown
// (KWin 5 counts desktops, KWin 6 lists them as objects).
const char* const kOtherDesktopShown =
    "window.minimized = false; workspace.createDesktop(1, 'two');";
const char* const kSecondDesktop =
    "workspace.currentDesktop = typeof workspace.desktops == 'number' ? 2 : workspace.desktops[1];";
const char* const kFirstDesktop =
    "workspace.currentDesktop = typeof workspace.desktops == 'number' ? 1 : workspace.desktops[0];";

TEST_F(KWinWallpaperPause, AMaximizedOrFullScreenWindowPausesItsOutputOnly) {
  installMenuEntry();
  KWinInput input(session);
  startUnderAWindow(&input);
  if (HasFatalFailure()) return;
  std::vector<double> seen = costs();
  std::printf("[ kwin pause ] CPU over %d s, the window beside the smoke: %.2f s, %.2f s\n", kMeasureSeconds,
              seen[0], seen[1]);
  for (double cost : seen) ASSERT_GT(cost, 0.5) << "the wallpaper costs nothing seen: nothing to see paused";

  int paused = -1;  // the covered output's process
  for (const auto& cover : {std::make_pair("maximized", kMaximize), std::make_pair("full screen", kFullScreen)}) {
    SCOPED_TRACE(cover.first);
    ASSERT_TRUE(onTheWindow(cover.second));
    std::vector<double> now = costs();
    std::printf("[ kwin pause ] CPU over %d s under a %s window: %.2f s, %.2f s\n", kMeasureSeconds, cover.first,
                now[0], now[1]);
    int low = now[0] <= 0.02 * seen[0] ? 0 : now[1] <= 0.02 * seen[1] ? 1 : -1;
    ASSERT_GE(low, 0) << "neither output paused";
    if (paused < 0) paused = low;
    EXPECT_EQ(low, paused) << "another output paused";
    EXPECT_GE(now[1 - paused], 0.5 * seen[1 - paused]) << "the output beside the window paused too";
  }

  for (const auto& gone : {std::make_pair("minimized", kMinimize),
                           std::make_pair("maximized on a desktop not shown", kOtherDesktopShown)}) {
    SCOPED_TRACE(gone.first);
    ASSERT_TRUE(onTheWindow(gone.second));
    if (gone.second == kOtherDesktopShown) {
      ASSERT_TRUE(session.runScript(kSecondDesktop));
    }
    std::vector<double> after = costs();
    std::printf("[ kwin pause ] CPU over %d s with the window %s: %.2f s, %.2f s\n", kMeasureSeconds, gone.first,
                after[0], after[1]);
    for (int output : {0, 1})
      EXPECT_GE(after[output], 0.5 * seen[output]) << "process " << output << " stayed paused";
  }

  // The maximized window's desktop shown again with Plasma's "show
  // desktop", which moves every window aside: both outputs draw.
  // NOTE: KWin 6.3 sends the wallpaper no frames then, on either output
  // (both processes cost nothing), so there it is not asked.
  ASSERT_TRUE(session.runScript(kFirstDesktop));
  if (kwinVersion() < 6) {
    ASSERT_TRUE(session.runScript("workspace.slotToggleShowDesktop();"));
    std::vector<double> aside = costs();
    std::printf("[ kwin pause ] CPU over %d s showing the desktop: %.2f s, %.2f s\n", kMeasureSeconds, aside[0],
                aside[1]);
    for (int output : {0, 1}) EXPECT_GE(aside[output], 0.5 * seen[output]) << "process " << output << " paused";
    ASSERT_TRUE(session.runScript("workspace.slotToggleShowDesktop();"));
  }

  // The window closed; windows that come and go at once after it: the
  // same processes draw on both outputs.
  ASSERT_TRUE(input.send("close"));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(input.send("window wisps-brief 64 64"));
    ASSERT_TRUE(input.send("close"));
  }
  std::vector<double> closed = costs();
  std::printf("[ kwin pause ] CPU over %d s with the window closed: %.2f s, %.2f s\n", kMeasureSeconds, closed[0],
              closed[1]);
  for (int output : {0, 1}) EXPECT_GE(closed[output], 0.5 * seen[output]) << "process " << output << " stayed paused";
  EXPECT_EQ(childrenOf(wisps.pid), drawing);
  endWallpaper();
}

// KWin keeps its window list from a program without the entry; the
// wallpaper draws on under the window and says nothing.
TEST_F(KWinWallpaperPause, WithoutItsMenuEntryItDrawsOnQuietly) {
  KWinInput input(session);
  startUnderAWindow(&input);
  if (HasFatalFailure()) return;
  std::vector<double> seen = costs();
  ASSERT_TRUE(onTheWindow(kMaximize));
  std::vector<double> now = costs();
  std::printf("[ kwin pause ] without the menu entry, CPU over %d s seen: %.2f s, %.2f s; under a maximized "
              "window: %.2f s, %.2f s\n", kMeasureSeconds, seen[0], seen[1], now[0], now[1]);
  for (int output : {0, 1}) EXPECT_GE(now[output], 0.5 * seen[output]) << "process " << output << " paused";
  endWallpaper();
}

}  // namespace
