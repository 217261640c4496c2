// `wisps -s` on an X server with two monitors of different sizes (Xvfb with
// RandR monitors set by xrandr): a saver on each monitor, input on any of
// them ending all, monitors coming and going; and the properties window
// managers read off our windows, as xprop prints them.
#include "x11_monitors.h"

#include "pictures.h"
#include "process_cpu.h"
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace {

// Plain windows over `areas`, as another program's would be; a frame under
// way ends before this returns.
void coverAreas(Display* display, Window root, std::initializer_list<Area> areas) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  for (const Area& area : areas) {
    Window cover = XCreateWindow(display, root, area.x, area.y, area.width, area.height, 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                 &attributes);
    XMapRaised(display, cover);
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// A hidden saver process waits for events alone: no CPU to speak of and
// not one wake-up over three seconds.
void expectSleep(pid_t pid, const char* who) {
  WaitCost cost = costOfWaiting(pid, 3);
  std::printf("%s covered, 3 s: %.3f s of CPU, %ld wake-ups\n", who, cost.cpuSeconds,
              cost.wakeUps);
  ASSERT_GE(cost.wakeUps, 0) << "cannot read the wake-ups of " << pid;
  EXPECT_EQ(cost.wakeUps, 0) << "the hidden " << who << " woke";
  EXPECT_LT(cost.cpuSeconds, 0.005);
}

TEST_F(TwoMonitors, EachMonitorGetsItsOwnSaverAndAKeyEndsThemAll) {
  std::vector<unsigned long> strip = pixelsOf(server.display, kBelowRight);
  start({"-s"});
  std::vector<Window> windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  Window left = windowOver(windows, kLeft), right = windowOver(windows, kRight);
  ASSERT_NE(left, 0u) << "no window at the left monitor's geometry";
  ASSERT_NE(right, 0u) << "no window at the right monitor's geometry";
  // One process for each: the first draws on the first monitor, the
  // other's process is its child.
  pid_t rightPid = pidOf(right);
  EXPECT_EQ(pidOf(left), wisps.pid);
  EXPECT_EQ(parentOf(rightPid), wisps.pid);
  EXPECT_TRUE(smokeCentredOn(kLeft));
  EXPECT_TRUE(smokeCentredOn(kRight));
  EXPECT_EQ(pixelsOf(server.display, kBelowRight), strip) << "drawn where no monitor shows it";
  xdotool("key space");
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
  EXPECT_FALSE(windowAlive(server.display, left));
  EXPECT_FALSE(windowAlive(server.display, right));
  EXPECT_FALSE(processRunning(rightPid)) << "the right monitor's saver outlived the key";
}

// The first monitor's process killed (a crash, the OOM killer): the other
// monitor's saver goes on drawing, takes the keyboard and pointer (the
// pointer rests on the uncovered monitor, so nothing else would bring it a
// key), and a key ends it.
TEST_F(TwoMonitors, TheFirstProcessKilledLeavesTheOthersSaverWhichTakesTheInput) {
  xdotool("mousemove 100 100");
  start({"-s"});
  std::vector<Window> windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  Window right = windowOver(windows, kRight);
  pid_t rightPid = pidOf(right);
  ASSERT_GT(rightPid, 0);
  ASSERT_TRUE(smokeCentredOn(kRight));
  wisps.signal(SIGKILL);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_TRUE(eventually(3000, [&] { return keyboardHeld(); })) << "nobody took the keyboard over";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(processRunning(rightPid)) << "the right monitor's saver ended with the first";
  EXPECT_TRUE(windowAlive(server.display, right));
  std::vector<unsigned long> before = pixelsOf(server.display, kRight);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(pixelsOf(server.display, kRight), before) << "the right monitor's smoke stopped";
  xdotool("key space");
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !processRunning(rightPid); }))
      << "a key did not end the saver left";
  EXPECT_FALSE(windowAlive(server.display, right));
  if (processRunning(rightPid)) kill(rightPid, SIGKILL);
}

// The other monitor's saver, its window covered, sleeps: not one wake-up
// over three seconds while the first lasts (it hears of the first's end
// on a descriptor, not by looking), and still takes the input at once when
// the first is killed.
TEST_F(TwoMonitors, AHiddenOtherMonitorsSaverSleepsUntilTheFirstProcessEnds) {
  xdotool("mousemove 100 100");
  start({"-s"});
  std::vector<Window> windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  pid_t rightPid = pidOf(windowOver(windows, kRight));
  ASSERT_GT(rightPid, 0);
  ASSERT_TRUE(smokeCentredOn(kRight));
  coverAreas(server.display, root(), {kRight});
  expectSleep(rightPid, "other monitor's saver");
  wisps.signal(SIGKILL);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_TRUE(eventually(3000, [&] { return keyboardHeld(); })) << "the hidden saver did not take the keyboard over";
  xdotool("key space");
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !processRunning(rightPid); }))
      << "a key did not end the hidden saver left";
  if (processRunning(rightPid)) kill(rightPid, SIGKILL);
}

// The first process, both monitors covered, sleeps too: it hears of its
// children's ends on their pidfds rather than looking at them, and one
// stopped alone (exit 0, as input ends it) still ends the saver.
TEST_F(TwoMonitors, AHiddenFirstProcessSleepsUntilAnotherMonitorsSaverEnds) {
  xdotool("mousemove 100 100");
  start({"-s"});
  std::vector<Window> windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  pid_t rightPid = pidOf(windowOver(windows, kRight));
  ASSERT_GT(rightPid, 0);
  ASSERT_TRUE(smokeCentredOn(kLeft));
  coverAreas(server.display, root(), {kLeft, kRight});
  expectSleep(wisps.pid, "first process");
  kill(rightPid, SIGTERM);
  expectCleanExit();
  EXPECT_FALSE(processRunning(rightPid));
}

// A monitor's process started by hand knows whether its first process has
// gone before it looked: one that has ended, or one alive but not its parent
// (gone, its id taken again), makes it take the input at once; its parent
// named first leaves the input alone.
TEST_F(TwoMonitors, AMonitorsProcessWhoseFirstIsGoneAtItsStartTakesTheInput) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  pid_t stranger = fork();
  if (stranger == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(stranger, 0);
  struct Case {
    const char* what;
    pid_t first;
    bool takesInput;
  } cases[] = {{"first ended", ended, true},
               {"first not the parent", stranger, true},
               {"first the parent", getpid(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess saver;
    ASSERT_TRUE(saver.start({WISPS_BINARY, "-s"},
                            {"DISPLAY=" + server.name, "WISPS_X11_MONITOR=1920,0,1280,1024,100,100",
                             "WISPS_X11_FIRST=" + std::to_string(c.first)}));
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return awaitWindows(1).size() == 1; }))
        << saver.errors();
    EXPECT_EQ(eventually(1500, [&] { return keyboardHeld(); }), c.takesInput) << saver.errors();
    saver.signal(SIGTERM);
    EXPECT_TRUE(saver.waitFor(kExitTimeoutMs)) << "it did not end on SIGTERM";
    EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return awaitWindows(0).empty(); }));
  }
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

// Two monitors' processes left by their first: one leads, and the other,
// hidden, sleeps while the leader lasts (not one wake-up in three seconds)
// and takes the input over when the leader is killed too.
TEST_F(TwoMonitors, TheNextSaverTakesTheInputWhenTheLeaderGoesAndSleepsTillThen) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  auto startOn = [&](ChildProcess* saver, const char* area) {
    return saver->start({WISPS_BINARY, "-s"},
                        {"DISPLAY=" + server.name, std::string("WISPS_X11_MONITOR=") + area,
                         "WISPS_X11_FIRST=" + std::to_string(ended)});
  };
  ChildProcess leader, next;
  ASSERT_TRUE(startOn(&leader, "0,0,1920,1080,100,100"));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return keyboardHeld(); })) << leader.errors();
  ASSERT_TRUE(startOn(&next, "1920,0,1280,1024,100,100"));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return awaitWindows(2).size() == 2; }))
      << next.errors();
  ASSERT_TRUE(smokeCentredOn(kRight));
  coverAreas(server.display, root(), {Area{0, 0, 3200, 1080}});
  expectSleep(next.pid, "next saver");
  leader.signal(SIGKILL);
  ASSERT_TRUE(leader.waitFor(kExitTimeoutMs));
  EXPECT_TRUE(eventually(1000, [&] { return keyboardHeld(); })) << "the next saver did not take the keyboard over";
  xdotool("key space");
  EXPECT_TRUE(next.waitFor(kExitTimeoutMs)) << "a key did not end the next saver";
}

// The pointer's move is measured in root coordinates from where it was when
// the saver started, whichever monitor's window it is over.
TEST_F(TwoMonitors, APointerMoveOnTheOtherMonitorCountsFromOneReference) {
  xdotool("mousemove 2500 500");
  start({"-s"});
  ASSERT_EQ(awaitWindows(2).size(), 2u) << wisps.errors();
  ASSERT_TRUE(smokeCentredOn(kRight));
  xdotool("mousemove 2502 501");  // 3 px: not a move
  expectStillRunning(1000);
  xdotool("mousemove 2504 501");  // 5 px from where it started
  expectCleanExit();
}

// A monitor removed or added, once the change holds, rebuilds: the saver
// on the gone monitor ends, a new one comes, and the first monitor's saver
// follows a new size of its own.
TEST_F(TwoMonitors, MonitorsRemovedAndAddedWhileRunningRebuild) {
  start({"-s"});
  std::vector<Window> windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  pid_t rightPid = pidOf(windowOver(windows, kRight));
  ASSERT_TRUE(smokeCentredOn(kRight));

  ASSERT_EQ(runWithDisplay(server, "xrandr --delmonitor B"), 0);
  windows = awaitWindows(1);
  ASSERT_EQ(windows.size(), 1u) << wisps.errors();
  EXPECT_NE(windowOver(windows, kLeft), 0u);
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return !processRunning(rightPid); }));

  ASSERT_EQ(runWithDisplay(server, kSetRight), 0);
  windows = awaitWindows(2);
  ASSERT_EQ(windows.size(), 2u) << wisps.errors();
  EXPECT_NE(windowOver(windows, kRight), 0u);
  EXPECT_TRUE(smokeCentredOn(kRight));

  const Area smaller{0, 0, 1600, 900};
  // xrandr replaces a monitor holding an output only after deleting it.
  ASSERT_EQ(runWithDisplay(server, "xrandr --delmonitor A"), 0);
  ASSERT_EQ(runWithDisplay(server, "xrandr --setmonitor A 1600/423x900/238+0+0 screen"), 0);
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    return windowOver(windowsNamed(server.display, "Screen Saver"), smaller) != 0;
  })) << "the first monitor's window did not follow its new size";
  EXPECT_TRUE(smokeCentredOn(smaller));
  EXPECT_TRUE(processRunning(wisps.pid));
  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

// --span keeps one picture across the monitors; -root keeps to its one
// window; neither starts another process.
TEST_F(TwoMonitors, SpanAndGivenWindowsDrawInOneWindow) {
  start({"-s", "--span"});
  std::vector<Window> windows = awaitWindows(1);
  ASSERT_EQ(windows.size(), 1u) << wisps.errors();
  EXPECT_NE(windowOver(windows, Area{0, 0, 3200, 1080}), 0u);
  EXPECT_TRUE(smokeCentredOn(Area{0, 0, 3200, 1080}));
  expectStillRunning(600);
  EXPECT_EQ(windowsNamed(server.display, "Screen Saver").size(), 1u);
  wisps.signal(SIGTERM);
  expectCleanExit();

  wisps = ChildProcess();
  start({"-root"});
  EXPECT_TRUE(smokeCentredOn(Area{0, 0, 3200, 1080}));
  EXPECT_TRUE(windowsNamed(server.display, "Screen Saver").empty());
  std::string children = readFile("/proc/" + std::to_string(wisps.pid) + "/task/" +
                                  std::to_string(wisps.pid) + "/children");
  EXPECT_EQ(children, "");
  wisps.signal(SIGTERM);
  expectCleanExit();
}

// --- What window managers read off the windows ------------------------------

// The icon in the build, as _NET_WM_ICON holds one size: width, height,
// then ARGB pixels.
std::vector<unsigned long> builtIcon(int size) {
  std::string program = WISPS_BINARY;
  std::string dir = program.substr(0, program.rfind('/'));
  std::string name = std::to_string(size) + "x" + std::to_string(size);
  std::string file = dir + "/icons/" + name + "/wisps.png";
  std::vector<unsigned long> icon;
  PngPicture picture;
  if (!readPngFile(file, &picture, PngLayout::Argb)) return icon;
  const std::vector<uint8_t>& bytes = picture.bytes;
  icon = {static_cast<unsigned long>(size), static_cast<unsigned long>(size)};
  for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    icon.push_back(static_cast<unsigned long>(bytes[i]) << 24 | bytes[i + 1] << 16 |
                   bytes[i + 2] << 8 | bytes[i + 3]);
  return icon;
}

// The numbers xprop prints for a 32-bit cardinal property.
std::vector<unsigned long> cardinals(const std::string& text) {
  std::vector<unsigned long> values;
  size_t equals = text.find(" = ");
  if (equals == std::string::npos) return values;
  std::stringstream list(text.substr(equals + 3));
  std::string item;
  while (std::getline(list, item, ',')) values.push_back(std::stoul(item));
  return values;
}

class Manners : public X11HostOn<320, 240> {};

TEST_F(Manners, WindowsCarryNamePidMachineIconAndFullScreenBypassesTheCompositor) {
  struct Case {
    std::vector<std::string> args;
    const char* title;
    bool fullScreen;
  };
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::vector<unsigned long> small = builtIcon(16), medium = builtIcon(32);
  ASSERT_EQ(small.size(), 2u + 16 * 16) << "no 16x16 icon in the build";
  ASSERT_EQ(medium.size(), 2u + 32 * 32);
  for (const Case& c : {Case{{}, "Wisps", false}, Case{{"-s"}, "Screen Saver", true}}) {
    SCOPED_TRACE(c.title);
    wisps = ChildProcess();
    start(c.args);
    Window window = awaitWindow(c.title);
    ASSERT_NE(window, 0u) << wisps.errors();
    std::string id = "xprop -id " + hex(window) + " ";
    EXPECT_EQ(outputOf(server, id + "_NET_WM_NAME"),
              std::string("_NET_WM_NAME(UTF8_STRING) = \"") + c.title + "\"\n");
    EXPECT_EQ(outputOf(server, id + "_NET_WM_PID"),
              "_NET_WM_PID(CARDINAL) = " + std::to_string(wisps.pid) + "\n");
    EXPECT_EQ(outputOf(server, id + "WM_CLIENT_MACHINE"),
              std::string("WM_CLIENT_MACHINE(STRING) = \"") + host + "\"\n");
    std::string bypass = outputOf(server, id + "_NET_WM_BYPASS_COMPOSITOR");
    if (c.fullScreen)
      EXPECT_EQ(bypass, "_NET_WM_BYPASS_COMPOSITOR(CARDINAL) = 1\n");
    else
      EXPECT_EQ(bypass.find("(CARDINAL)"), std::string::npos) << bypass;
    // The build's own icon pictures, the smallest sizes first.
    std::vector<unsigned long> icon =
        cardinals(outputOf(server, id + "-f _NET_WM_ICON 32c _NET_WM_ICON"));
    ASSERT_GE(icon.size(), small.size() + medium.size());
    EXPECT_TRUE(std::equal(small.begin(), small.end(), icon.begin()));
    EXPECT_TRUE(std::equal(medium.begin(), medium.end(), icon.begin() + small.size()));
    wisps.signal(SIGTERM);
    expectCleanExit();
  }
}

}  // namespace
