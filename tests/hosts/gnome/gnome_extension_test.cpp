// Wisps' GNOME Shell extension in a headless GNOME Shell 43
// (gnome/shell_session.h): smoke behind the windows on each monitor at its
// size, out of the window lists, paused under a maximized or full-screen
// window and not under a minimized one, back after a crash, nothing left
// once switched off, and no other client's window taken for Wisps'.
#include <gtest/gtest.h>

#include "process_cpu.h"
#include "shell_session.h"
#include "wayland_session.h"  // readPng, childrenOf

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace gnome;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// What Wisps names its window in the extension's mode, which the extension checks.
const char* const kAppId = "wisps-gnome-background";
const int kTopBar = 32;  // the Shell's panel on the first monitor
const int kPictureTimeoutMs = 15000;

// The smoke's lit share on a picture of this size, rendered headless: what
// a monitor showing Wisps should show about as much of.
double headlessLitShare(int width, int height) {
  char pattern[] = "/tmp/wisps-shell-XXXXXX";
  if (!mkdtemp(pattern)) return 0;
  std::string png = std::string(pattern) + "/headless.png";
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string command = std::string("'") + WISPS_BINARY + "' --headless --size " + size +
                        " --clock 1766000000.000 --pid 1 --frames 250 --png '" + png + "' >/dev/null";
  double share = std::system(command.c_str()) == 0 ? readPng(png).lit : 0;
  std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
  return share;
}

// Smoke, as the headless picture has it, and none of the background's grey.
bool looksLikeSmoke(const std::string& png, int x, int y, int width, int height, double expected,
                    ScreenColours* seen) {
  *seen = readPngArea(png, x, y, width, height);
  return blueDominant(*seen) && seen->lit > 0.3 * expected && seen->lit < 2.5 * expected &&
         shareOfColour(png, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey) < 0.01;
}

std::string described(const ScreenColours& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.lit) +
         " lit, mean " + std::to_string(c.red) + " " + std::to_string(c.green) + " " +
         std::to_string(c.blue);
}

std::string procText(pid_t pid, const char* file) {
  return readFile("/proc/" + std::to_string(pid) + "/" + file);
}

// The Shell's Wisps processes, ended ones not yet reaped among them.
std::vector<pid_t> wispsOf(const ShellSession& session) {
  std::vector<pid_t> found;
  for (pid_t child : childrenOf(session.shellPid))
    if (procText(child, "comm") == "wisps\n") found.push_back(child);
  return found;
}

std::vector<json> windows(const ShellSession& session) {
  json list = json::parse(session.ask("Windows"), nullptr, false);
  return list.is_array() ? list.get<std::vector<json>>() : std::vector<json>{};
}

std::vector<json> windowsOf(const ShellSession& session, const std::string& appId) {
  std::vector<json> found;
  for (const json& window : windows(session))
    if (window.value("appId", "") == appId) found.push_back(window);
  return found;
}

// Whether `count` of Wisps' windows are in the background group and shown
// (one that has just ended may linger hidden in its closing animation).
bool wispsShown(const ShellSession& session, size_t count) {
  size_t shown = 0;
  for (const json& window : windowsOf(session, kAppId))
    shown += window.value("inBackground", false) && window.value("shown", false);
  return shown == count;
}

size_t openFds(pid_t pid) {
  size_t count = 0;
  if (DIR* fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (readdir(fds)) ++count;
    closedir(fds);
  }
  return count;
}

double cpuOver(pid_t pid, int seconds) {
  double before = processCpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return processCpuSeconds(pid) - before;
}

// A fatal failure or skip in the fixture's start ends the test too.
#define START_SHELL(...)                               \
  do {                                                 \
    ASSERT_NO_FATAL_FAILURE(startShell(__VA_ARGS__));  \
    if (IsSkipped()) return;                           \
  } while (0)

class GnomeExtension : public ::testing::Test {
 protected:
  void startShell(const std::vector<std::pair<int, int>>& monitors = {{kMonitorWidth, kMonitorHeight}},
                  const std::vector<std::string>& connectors = {}) {
    if (!installed("gnome-shell"))
      GTEST_SKIP() << "gnome-shell is not installed (scripts/install-deps test installs it)";
    session.reset(new ShellSession(monitors));
    ASSERT_TRUE(session->running()) << "GNOME Shell did not start: " << session->group.errors();
    input.reset(new RemoteDesktop(*session, connectors));
    ASSERT_TRUE(input->ready()) << "no RemoteDesktop session: " << input->helper.errors();
  }

  // A plain window of the tests' own, in front of the background.
  void openWindow(ChildProcess* window, const std::string& appId) {
    ASSERT_TRUE(window->start({WINDOW_HELPER, appId},
                              {"XDG_RUNTIME_DIR=" + session->runtimeDir(),
                               std::string("WAYLAND_DISPLAY=") + kShellSocket}));
    ASSERT_TRUE(eventually(5000, [&] {
      return windowsOf(*session, appId).size() == 1 || window->waitFor(0);
    })) << window->errors();
  }

  // On, with the Shell's map animation (150 ms) over.
  bool switchOn(size_t monitors = 1) {
    bool on = session->switchExtension(true) &&
              eventually(10000, [&] { return wispsShown(*session, monitors); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return on;
  }

  bool noWispsLeft() {
    return eventually(5000, [&] { return wispsOf(*session).empty(); });
  }

  // Monitor `index`'s picture now; "" when none came.
  std::string shot(int index = 0) {
    std::string png = session->dir + "/shot" + std::to_string(index) + ".png";
    unlink(png.c_str());
    return input->send("shot " + png + " " + std::to_string(index), 15000) ? png : "";
  }

  bool act(const std::string& appId, const std::string& action) {
    return session->ask("Act", "'" + appId + "' '" + action + "'") == "(true,)\n";
  }

  void TearDown() override {
    if (session && session->running()) session->switchExtension(false);
  }

  std::unique_ptr<ShellSession> session;
  std::unique_ptr<RemoteDesktop> input;
};

TEST_F(GnomeExtension, SwitchedOnTheMonitorShowsSmokeBehindAWindowAndOffTheBackgroundIsBack) {
  START_SHELL();
  std::string groupBefore = session->ask("Background");
  ChildProcess plain;
  ASSERT_NO_FATAL_FAILURE(openWindow(&plain, "plain"));
  ASSERT_TRUE(switchOn()) << session->ask("Windows");
  json wisps = windowsOf(*session, kAppId)[0];
  // Over the whole monitor, out of the overview, Alt+Tab, the dash and the
  // window list (all of which leave skip-taskbar windows out), unfocused.
  EXPECT_EQ(wisps["stageX"], 0);
  EXPECT_EQ(wisps["stageY"], 0);
  EXPECT_EQ(wisps["width"], kMonitorWidth);
  EXPECT_EQ(wisps["height"], kMonitorHeight);
  EXPECT_TRUE(wisps["skipTaskbar"].get<bool>());
  EXPECT_FALSE(wisps["focused"].get<bool>());
  json window = windowsOf(*session, "plain")[0];
  EXPECT_FALSE(window["inBackground"].get<bool>());

  double expected = headlessLitShare(kMonitorWidth, kMonitorHeight - kTopBar);
  ASSERT_GT(expected, 0.02) << "no headless picture to compare with";
  std::string png;
  ScreenColours seen;
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    png = shot();
    return !png.empty() && looksLikeSmoke(png, 0, kTopBar, kMonitorWidth,
                                          kMonitorHeight - kTopBar, expected, &seen);
  })) << described(seen) << " (headless " << expected << ")" << input->helper.errors();
  std::printf("smoke lit %.3f, headless %.3f\n", seen.lit, expected);
  // The plain window stays in front: its own grey where it is.
  ScreenColours front = readPngArea(png, window["stageX"].get<int>() + 8,
                                    window["stageY"].get<int>() + 8, 100, 100);
  EXPECT_GT(front.lit, 0.99) << described(front);
  EXPECT_FALSE(blueDominant(front)) << described(front);

  ASSERT_TRUE(session->switchExtension(false));
  EXPECT_TRUE(noWispsLeft());
  EXPECT_TRUE(eventually(2000, [&] { return session->ask("Background") == groupBefore; }))
      << session->ask("Background") << " for " << groupBefore;
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    png = shot();
    return !png.empty() && shareOfColour(png, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey) > 0.8;
  })) << "the background picture did not come back";
}

TEST_F(GnomeExtension, TwoMonitorsOfDifferentSizesShowSmokeEachAtItsSize) {
  const std::pair<int, int> second(800, 600);
  START_SHELL({{kMonitorWidth, kMonitorHeight}, second}, {"Meta-0", "Meta-1"});
  ASSERT_TRUE(switchOn(2)) << session->ask("Windows");
  // Shown comes before the first buffer's size on a loaded machine: the
  // place and size are waited for.
  std::vector<json> list;
  EXPECT_TRUE(eventually(5000, [&] {
    list = windowsOf(*session, kAppId);
    std::sort(list.begin(), list.end(),
              [](const json& a, const json& b) { return a["stageX"] < b["stageX"]; });
    return list.size() == 2 && list[1]["stageX"] == kMonitorWidth &&  // Meta-1 right of Meta-0
           list[1]["stageY"] == 0 && list[1]["width"] == second.first &&
           list[1]["height"] == second.second;
  })) << session->ask("Windows");
  const int tops[2] = {kTopBar, 0};
  const std::pair<int, int> sizes[2] = {{kMonitorWidth, kMonitorHeight}, second};
  for (int index = 0; index < 2; ++index) {
    int width = sizes[index].first, height = sizes[index].second;
    double expected = headlessLitShare(width, height - tops[index]);
    ScreenColours seen;
    EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
      std::string png = shot(index);
      return !png.empty() && readPng(png).width == width && readPng(png).height == height &&
             looksLikeSmoke(png, 0, tops[index], width, height - tops[index], expected, &seen);
    })) << "monitor " << index << ": " << described(seen) << " (headless " << expected << ")";
  }
  // What two monitors cost, for docs/costs.md: seen, then the first one
  // under a full-screen window, which pauses its Wisps and not the other's.
  std::vector<pid_t> wisps = wispsOf(*session);
  ASSERT_EQ(wisps.size(), 2u);
  auto measure = [&](const char* state) {
    double before[3] = {processCpuSeconds(wisps[0]), processCpuSeconds(wisps[1]),
                        processCpuSeconds(session->shellPid)};
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double spent[3] = {processCpuSeconds(wisps[0]) - before[0],
                       processCpuSeconds(wisps[1]) - before[1],
                       processCpuSeconds(session->shellPid) - before[2]};
    std::printf("two monitors, %s, over 5 s: Wisps %.2f s and %.2f s, gnome-shell %.2f s of CPU\n",
                state, spent[0], spent[1], spent[2]);
    return std::vector<double>(spent, spent + 3);
  };
  std::vector<double> seen = measure("both seen");
  ChildProcess plain;
  ASSERT_NO_FATAL_FAILURE(openWindow(&plain, "plain"));
  ASSERT_TRUE(act("plain", "fullscreen"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int coveredMonitor = windowsOf(*session, "plain")[0].value("monitor", -1);
  std::vector<double> covered = measure("one under a full-screen window");
  int paused = 0;
  for (int index = 0; index < 2; ++index)
    paused += covered[index] <= 0.02 * seen[index];
  EXPECT_EQ(paused, 1) << "the full-screen window is on monitor " << coveredMonitor;
}

// mutter's monitor layout changed over its DisplayConfig API: `monitors`
// are "(X, Y, CONNECTOR, MODE)", the first primary.
bool applyMonitors(const ShellSession& session,
                   const std::vector<std::tuple<int, int, std::string, std::string>>& monitors) {
  const char* config = "org.gnome.Mutter.DisplayConfig";
  unsigned serial = 0;
  if (std::sscanf(session.call(config, "/org/gnome/Mutter/DisplayConfig",
                               std::string(config) + ".GetCurrentState")
                      .c_str(),
                  "(uint32 %u,", &serial) != 1)
    return false;
  std::string logical;
  for (const auto& m : monitors)
    logical += std::string(logical.empty() ? "" : ", ") + "(" + std::to_string(std::get<0>(m)) +
               ", " + std::to_string(std::get<1>(m)) + ", 1.0, 0, " +
               (logical.empty() ? "true" : "false") + ", [('" + std::get<2>(m) + "', '" +
               std::get<3>(m) + "', @a{sv} {})])";
  return session.call(config, "/org/gnome/Mutter/DisplayConfig",
                      std::string(config) + ".ApplyMonitorsConfig",
                      std::to_string(serial) + " 1 \"[" + logical + "]\" \"@a{sv} {}\"") == "()\n";
}

// Each Wisps' place on the stage, by x then y.
std::vector<std::pair<int, int>> wispsPlaces(const ShellSession& session) {
  std::vector<std::pair<int, int>> places;
  // One in the Shell's closing animation, scaled to nothing, has no place
  // (NaN, which JSON says as null).
  for (const json& window : windowsOf(session, kAppId))
    if (window.value("inBackground", false) && window.value("shown", false) &&
        window["stageX"].is_number() && window["stageY"].is_number())
      places.emplace_back(window["stageX"].get<int>(), window["stageY"].get<int>());
  std::sort(places.begin(), places.end());
  return places;
}

TEST_F(GnomeExtension, MonitorsRemovedAddedAndMovedAreFollowed) {
  START_SHELL({{kMonitorWidth, kMonitorHeight}, {800, 600}});
  ASSERT_TRUE(switchOn(2)) << session->ask("Windows");
  std::string groupBefore = session->ask("Background");
  const std::string first = "Meta-0", second = "Meta-1";
  const std::string firstMode = "1280x720@60.000", secondMode = "800x600@60.000";
  typedef std::vector<std::pair<int, int>> Places;
  // The second monitor gone: its Wisps ends, the first's stays.
  ASSERT_TRUE(applyMonitors(*session, {{0, 0, first, firstMode}}));
  EXPECT_TRUE(eventually(5000, [&] { return wispsOf(*session).size() == 1; }));
  EXPECT_TRUE(eventually(2000, [&] { return wispsPlaces(*session) == Places{{0, 0}}; }))
      << session->ask("Windows");
  // Back, below the first: a Wisps of its own there.
  ASSERT_TRUE(applyMonitors(*session, {{0, 0, first, firstMode}, {0, kMonitorHeight, second, secondMode}}));
  EXPECT_TRUE(eventually(5000, [&] {
    return wispsPlaces(*session) == Places{{0, 0}, {0, kMonitorHeight}};
  })) << session->ask("Windows");
  // Moved right of it: the same Wisps follows.
  std::vector<pid_t> placed = wispsOf(*session);
  ASSERT_TRUE(applyMonitors(*session, {{0, 0, first, firstMode}, {kMonitorWidth, 0, second, secondMode}}));
  EXPECT_TRUE(eventually(5000, [&] {
    return wispsPlaces(*session) == Places{{0, 0}, {kMonitorWidth, 0}};
  })) << session->ask("Windows");
  EXPECT_EQ(wispsOf(*session), placed);
  EXPECT_EQ(session->ask("Background"), groupBefore);
}

// A maximized, then a full-screen window stops the monitor's Wisps; a
// minimized one does not; each time the window goes, frames come back.
TEST_F(GnomeExtension, AMaximizedOrFullScreenWindowPausesItAndAMinimizedOneDoesNot) {
  START_SHELL();
  ChildProcess plain;
  ASSERT_NO_FATAL_FAILURE(openWindow(&plain, "plain"));
  ASSERT_TRUE(switchOn()) << session->ask("Windows");
  std::vector<pid_t> wisps = wispsOf(*session);
  ASSERT_EQ(wisps.size(), 1u);
  pid_t pid = wisps[0];
  std::this_thread::sleep_for(std::chrono::seconds(1));  // past its start
  double shellBefore = processCpuSeconds(session->shellPid);
  double seen = cpuOver(pid, 5);
  double shellSeen = processCpuSeconds(session->shellPid) - shellBefore;
  ASSERT_GT(seen, 0.05) << "Wisps drew nothing to compare with";
  std::printf("shown, over 5 s: Wisps %.2f s, gnome-shell %.2f s of CPU\n", seen, shellSeen);
  struct Cover {
    const char* on;
    const char* off;
    bool pauses;
  };
  for (const Cover& cover : {Cover{"maximize", "unmaximize", true},
                             Cover{"fullscreen", "unfullscreen", true},
                             Cover{"minimize", "unminimize", false}}) {
    SCOPED_TRACE(cover.on);
    ASSERT_TRUE(act("plain", cover.on)) << session->ask("Windows");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the Shell's animation
    shellBefore = processCpuSeconds(session->shellPid);
    double covered = cpuOver(pid, 5);
    double shellCovered = processCpuSeconds(session->shellPid) - shellBefore;
    std::printf("%s, over 5 s: Wisps %.2f s, gnome-shell %.2f s of CPU\n", cover.on, covered,
                shellCovered);
    if (cover.pauses) {
      EXPECT_LE(covered, 0.02 * seen);
      // Paused, it sleeps: the first wake is the first frame's callback.
      long switches = voluntarySwitches(pid);
      Clock::time_point asked = Clock::now();
      ASSERT_TRUE(act("plain", cover.off));
      ASSERT_TRUE(eventually(2000, [&] { return voluntarySwitches(pid) != switches; }));
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
      std::printf("%s: the first frame asked for within %.0f ms\n", cover.off, ms);
      EXPECT_LT(ms, 100);
    } else {
      EXPECT_GT(covered, 0.5 * seen);
      ASSERT_TRUE(act("plain", cover.off));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(cpuOver(pid, 2), 0.5 * seen * 2 / 5) << "frames did not come back";
  }
  EXPECT_EQ(wispsOf(*session), wisps) << "Wisps was started again meanwhile";
}

TEST_F(GnomeExtension, AKilledWispsIsBackWithinTwoSecondsUntilItDiesFiveTimesInAMinute) {
  START_SHELL();
  ASSERT_TRUE(switchOn()) << session->ask("Windows");
  for (int death = 1; death <= 5; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    std::vector<pid_t> before = wispsOf(*session);
    ASSERT_EQ(before.size(), 1u);
    Clock::time_point killed = Clock::now();
    kill(before[0], SIGKILL);
    if (death == 5) break;
    ASSERT_TRUE(eventually(2000, [&] {
      std::vector<pid_t> now = wispsOf(*session);
      return now.size() == 1 && now[0] != before[0] && wispsShown(*session, 1);
    })) << session->ask("Windows");
    std::printf("killed: back in the background after %.0f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - killed).count());
    if (death == 1) {
      double expected = headlessLitShare(kMonitorWidth, kMonitorHeight - kTopBar);
      ScreenColours seen;
      EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
        std::string png = shot();
        return !png.empty() && looksLikeSmoke(png, 0, kTopBar, kMonitorWidth,
                                              kMonitorHeight - kTopBar, expected, &seen);
      })) << described(seen) << input->helper.errors();
    }
  }
  // The fifth death within the minute: given up on.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(wispsOf(*session).empty());
  EXPECT_TRUE(windowsOf(*session, kAppId).empty())
      << session->call("org.example.WispsTest", "/org/example/WispsTest", "org.example.WispsTest.Windows");
}

TEST_F(GnomeExtension, TwentyTimesOnAndOffLeaveNoProcessAndNoFileDescriptor) {
  START_SHELL();
  std::string groupBefore = session->ask("Background");
  // Once first: what the Shell opens for good the first time is not a leak.
  ASSERT_TRUE(switchOn());
  ASSERT_TRUE(session->switchExtension(false));
  ASSERT_TRUE(noWispsLeft());
  size_t fdsBefore = openFds(session->shellPid);
  std::vector<pid_t> childrenBefore = childrenOf(session->shellPid);
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_TRUE(switchOn()) << session->ask("Windows");
    ASSERT_TRUE(session->switchExtension(false));
    ASSERT_TRUE(noWispsLeft()) << wispsOf(*session).size() << " left";
  }
  EXPECT_TRUE(eventually(3000, [&] { return openFds(session->shellPid) <= fdsBefore; }))
      << openFds(session->shellPid) << " file descriptors, " << fdsBefore << " before";
  EXPECT_EQ(childrenOf(session->shellPid), childrenBefore);
  // And no window of theirs, nor anything in the background group but its pictures.
  EXPECT_TRUE(eventually(2000, [&] { return windowsOf(*session, kAppId).empty(); }))
      << session->ask("Windows");
  EXPECT_EQ(session->ask("Background"), groupBefore);
}

// The app id alone is no pass: only a window of the client the extension
// started goes behind the windows, even one that comes while the extension
// waits for Wisps' own (held stopped meanwhile).
TEST_F(GnomeExtension, AnotherClientWithWispsAppIdIsNotPutInTheBackground) {
  START_SHELL();
  pid_t held = 0;
  // Under load the window may come first several times over.
  for (int attempt = 0; attempt < 20 && !held; ++attempt) {
    ASSERT_TRUE(session->switchExtension(true));
    // GNOME 45 and later enable an extension after answering (its module
    // loads asynchronously): Wisps is looked for closely until it comes.
    std::vector<pid_t> wisps;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((wisps = wispsOf(*session)).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(wisps.size(), 1u);
    kill(wisps[0], SIGSTOP);
    if (windowsOf(*session, kAppId).empty()) {
      held = wisps[0];
    } else {  // its window came first: again
      kill(wisps[0], SIGCONT);
      ASSERT_TRUE(session->switchExtension(false));
      ASSERT_TRUE(noWispsLeft());
    }
  }
  ASSERT_NE(held, 0) << "Wisps' window always came before it could be held";
  ChildProcess impostor;
  ASSERT_NO_FATAL_FAILURE(openWindow(&impostor, kAppId));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<json> list = windowsOf(*session, kAppId);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0]["inBackground"].get<bool>()) << "the impostor was taken";
  EXPECT_FALSE(list[0]["skipTaskbar"].get<bool>()) << "the impostor was left out of the window lists";
  kill(held, SIGCONT);
  ASSERT_TRUE(eventually(5000, [&] { return wispsShown(*session, 1); })) << session->ask("Windows");
  int inBackground = 0, listed = 0;
  for (const json& window : windowsOf(*session, kAppId)) {
    inBackground += window["inBackground"].get<bool>();
    listed += !window["skipTaskbar"].get<bool>();
  }
  EXPECT_EQ(inBackground, 1) << session->ask("Windows");
  EXPECT_EQ(listed, 1) << session->ask("Windows");
}

}  // namespace
