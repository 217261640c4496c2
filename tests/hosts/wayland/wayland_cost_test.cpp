// What the Wayland window costs while nobody can see it, on a headless sway:
// CPU time over 5 s seen and unseen (moved to a hidden workspace, or under a
// full-screen window), how soon a frame comes once it is seen again, and
// input still handled meanwhile; and the wallpaper on sway as shipped,
// paused while tiled windows cover it.
#include <gtest/gtest.h>

#include "wayland_session.h"
#include "platform/wayland/sway_ipc.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <thread>

namespace {

const int kPictureTimeoutMs = 15000;
const int kMeasureMs = 5000;
// Hidden may cost this share of seen at most.
const double kHiddenShare = 0.02;
// The first frame once seen again comes this soon at most.
const int kFirstFrameMs = 100;

struct HidingWay {
  const char* name;
  const char* hide;  // swaymsg arguments; "" where the other window does it
  const char* show;
  const char* hideAgain;
  bool otherWindowOnTop;
};

const HidingWay kHidingWays[] = {
    {"hidden workspace", "'[app_id=wisps] move to workspace 2'", "workspace 2", "workspace 1",
     false},
    {"full-screen window on top", "'[app_id=other] fullscreen enable'",
     "'[app_id=other] fullscreen disable'", "'[app_id=other] fullscreen enable'", true},
};

double cpuOver(pid_t pid, int milliseconds) {
  double before = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return cpuSeconds(pid) - before;
}

// The frame callback the client heard first after `since` (for the one it
// asked for last before), as the line libwayland logs: "wl_callback@N.done(T)".
std::string seenAgainLine(const std::string& log, uint32_t since) {
  std::string pending;
  for (const ProtocolLine& line : protocolLog(log)) {
    bool after = protocolMsBetween(since, line.ms) >= 0;
    size_t asked = line.text.find(".frame(new id ");
    if (!after && asked != std::string::npos) {
      size_t id = asked + std::strlen(".frame(new id ");
      pending = line.text.substr(id, line.text.find(')', id) - id) + ".done(";
    } else if (after && !pending.empty()) {
      size_t at = line.text.find(pending);
      if (at != std::string::npos) return line.text.substr(at);
    }
  }
  return "";
}

// When the compositor sent that line, from its own log.
bool sentAt(const std::string& serverLog, const std::string& text, uint32_t* at) {
  for (const ProtocolLine& line : protocolLog(serverLog)) {
    if (line.text.find("-> " + text) == std::string::npos) continue;
    *at = line.ms;
    return true;
  }
  return false;
}

TEST(WaylandUnseen, CostsNothingHiddenAndDrawsAgainAtOnceWhenSeen) {
  for (const HidingWay& way : kHidingWays) {
    SCOPED_TRACE(way.name);
    // sway's own protocol log says when it told the saver it is seen.
    SwaySession session(1, "", true);
    ASSERT_TRUE(session.running()) << "sway did not start";
    PointerHelper other(session);
    ASSERT_TRUE(other.ready()) << other.helper.errors();
    ChildProcess wisps;
    std::vector<std::string> environment = session.environment();
    environment.push_back("DISPLAY=");
    environment.push_back("WAYLAND_DEBUG=client");  // the frames, as commits with times
    ASSERT_TRUE(wisps.start({WISPS_BINARY}, environment));
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
      ScreenColours colours = session.screenshot("HEADLESS-1");
      return smokeSeen(colours);
    })) << wisps.errors().substr(0, 2000);

    if (way.otherWindowOnTop) {
      // Beside it first: the saver is made again at its new size (a new
      // context, whose first frame compiles shaders) before any measuring.
      other.send("window other");
      ASSERT_TRUE(eventually(3000, [&] {
        return session.message("-t get_tree").find("\"app_id\": \"other\"") != std::string::npos;
      }));
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    double seen = cpuOver(wisps.pid, kMeasureMs);
    session.message(way.hide);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the frame in flight
    uint32_t hiddenFrom = protocolClockMs();
    double hidden = cpuOver(wisps.pid, kMeasureMs);
    int hiddenFrames = framesSince(wisps.errors(), hiddenFrom, nullptr);

    // Timed from when sway sent the frame callback that says it is seen
    // again: before that, sway may hold a change of layout back until every
    // window has answered (200 ms at most), which is not the saver's delay.
    uint32_t shownAt = protocolClockMs();
    session.message(way.show);
    uint32_t firstFrame = 0, seenAt = 0;
    ASSERT_TRUE(
        eventually(2000, [&] { return framesSince(wisps.errors(), shownAt, &firstFrame) > 0; }))
        << "no frame once seen again";
    std::string seenLine = seenAgainLine(wisps.errors(), shownAt);
    ASSERT_NE(seenLine, "") << "no frame callback came";
    ASSERT_TRUE(eventually(1000, [&] { return sentAt(session.sway.errors(), seenLine, &seenAt); }))
        << seenLine << " is not in sway's log";
    int firstFrameMs = protocolMsBetween(seenAt, firstFrame);
    std::printf("[ %s ] seen %.3f s, hidden %.3f s of CPU per %d s (%.2f %%), %d frames hidden, "
                "first frame %d ms after being seen (%d ms after the command)\n",
                way.name, seen, hidden, kMeasureMs / 1000, 100 * hidden / seen, hiddenFrames,
                firstFrameMs, protocolMsBetween(shownAt, firstFrame));
    EXPECT_GT(seen, 0.05) << "the seen window hardly drew";
    EXPECT_LE(hidden, kHiddenShare * seen);
    EXPECT_LE(hiddenFrames, 1);
    EXPECT_LE(firstFrameMs, kFirstFrameMs);

    // Input is handled while hidden: the compositor's close request ends it.
    session.message(way.hideAgain);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.message("'[app_id=wisps] kill'");
    ASSERT_TRUE(wisps.waitFor(5000)) << "a hidden window did not close when asked";
    EXPECT_EQ(wisps.exitCode(), 0);
  }
}

// The test's own subscription to sway's window and workspace events: when
// sway told its clients of a change (the wallpaper hears it at the same
// time), on the protocol log's clock.
struct SwayEvents {
  SwayIpc ipc{-1, ""};
  explicit SwayEvents(const SwaySession& session) {
    if (connectSwayIpc(&ipc, session.ipcSocket.c_str()))
      sendSwayMessage(&ipc, kSwaySubscribe, "[\"window\",\"workspace\"]");
  }
  ~SwayEvents() { closeSwayIpc(&ipc); }
  // Forgets what came so far.
  void drain() {
    SwayMessage message;
    readSwayIpc(&ipc);
    while (nextSwayMessage(&ipc, &message)) {
    }
  }
  // When the first event whose payload holds `change` came; false if none
  // within the time.
  bool heard(const std::string& change, uint32_t* at, int milliseconds = 3000) {
    uint64_t end = protocolClockMs() + milliseconds;
    SwayMessage message;
    while (protocolClockMs() < end) {
      pollfd readable{ipc.fd, POLLIN, 0};
      if (poll(&readable, 1, 50) > 0) {
        uint32_t now = protocolClockMs();
        if (!readSwayIpc(&ipc)) return false;
        while (nextSwayMessage(&ipc, &message)) {
          if ((message.type & kSwayEvent) && message.payload.find(change) != std::string::npos) {
            *at = now;
            return true;
          }
        }
      }
    }
    return false;
  }
};

// sway keeps sending frame callbacks to layer surfaces under tiled windows:
// the wallpaper asks sway's IPC what covers its output instead. Measured on
// the shipped config, with a Wisps window as the real client that fills
// its tile.
TEST(WallpaperUnderWindows, PausesWhileWindowsCoverItAndDrawsAtOnceWhenNot) {
  const int kWallpaperMeasureMs = 3000;
  SwaySession session{ShippedSway{}};
  ASSERT_TRUE(session.running()) << "sway did not start with its shipped config";
  std::vector<std::string> environment = session.environment();
  environment.push_back("DISPLAY=");
  ChildProcess wallpaper;
  std::vector<std::string> logged = environment;
  logged.push_back("WAYLAND_DEBUG=client");
  ASSERT_TRUE(wallpaper.start({WISPS_BINARY, "--wallpaper"}, logged));
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] {
    ScreenColours colours = session.screenshotArea("HEADLESS-1", 0, 40, 640, 440);
    return smokeSeen(colours) && colours.lit < 0.9;  // not swaybg's
  })) << wallpaper.errors().substr(0, 2000);
  std::vector<pid_t> family;
  ASSERT_TRUE(eventually(3000, [&] { return (family = familyOf(wallpaper.pid)).size() == 2; }));
  double seen = familyCpuOver(family, kWallpaperMeasureMs);

  ChildProcess window;
  ASSERT_TRUE(window.start({WISPS_BINARY}, environment));
  ASSERT_TRUE(eventually(5000, [&] {
    return session.message("-t get_tree").find("\"app_id\": \"wisps\"") != std::string::npos;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  uint32_t coveredFrom = protocolClockMs();
  double tiled = familyCpuOver(family, kWallpaperMeasureMs);
  int tiledFrames = framesSince(wallpaper.errors(), coveredFrom, nullptr);

  // Floating over the left half: seen, so drawn.
  session.message("'[app_id=wisps] floating enable, resize set 320 px 457 px, move position 0 23'");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  double half = familyCpuOver(family, kWallpaperMeasureMs);

  // Tiled again, then another workspace shown, then back, then the window
  // closed: each uncovering is timed from the command to the first frame.
  // Timed from when sway told of the change: before that, sway waits for
  // the window's own answers (a closed one ends its process first).
  SwayEvents events(session);
  ASSERT_GE(events.ipc.fd, 0) << "no IPC connection of the test's own";
  int commandToFrame = -1;
  auto firstFrameAfter = [&](const std::string& command, const std::string& change) {
    events.drain();
    uint32_t from = protocolClockMs(), told = 0, first = 0;
    session.message(command);
    if (!events.heard(change, &told)) return -2;
    if (!eventually(2000, [&] { return framesSince(wallpaper.errors(), from, &first) > 0; }))
      return -1;
    commandToFrame = protocolMsBetween(from, first);
    return protocolMsBetween(told, first);
  };
  session.message("'[app_id=wisps] floating disable'");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  uint32_t tiledAgain = protocolClockMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int tiledAgainFrames = framesSince(wallpaper.errors(), tiledAgain, nullptr);
  int afterSwitch = firstFrameAfter("workspace 2", "\"focus\"");
  int switchCommandToFrame = commandToFrame;
  session.message("workspace 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  uint32_t backFrom = protocolClockMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int backFrames = framesSince(wallpaper.errors(), backFrom, nullptr);
  int afterClose = firstFrameAfter("'[app_id=wisps] kill'", "\"close\"");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double closed = familyCpuOver(family, kWallpaperMeasureMs);

  std::printf("[ wallpaper, shipped sway ] CPU per %d s: seen %.3f s, one tiled window %.3f s "
              "(%.2f %%, %d frames), a floating window over half %.3f s, window closed %.3f s; "
              "first frame after sway told of a workspace switch %d ms (%d ms after the "
              "command), of the window closed %d ms (%d ms)\n",
              kWallpaperMeasureMs / 1000, seen, tiled, 100 * tiled / seen, tiledFrames, half,
              closed, afterSwitch, switchCommandToFrame, afterClose, commandToFrame);
  EXPECT_GT(seen, 0.05) << "the seen wallpaper hardly drew";
  EXPECT_LE(tiled, kHiddenShare * seen);
  EXPECT_LE(tiledFrames, 1);
  EXPECT_GT(half, 0.3 * seen) << "paused under a window covering half";
  EXPECT_LE(tiledAgainFrames, 1) << "tiled again, it drew on";
  EXPECT_LE(backFrames, 1) << "back on the covered workspace, it drew on";
  EXPECT_NE(afterSwitch, -2) << "the test heard of no workspace switch";
  EXPECT_NE(afterClose, -2) << "the test heard of no window closing";
  EXPECT_NE(afterSwitch, -1) << "no frame after the workspace switch";
  EXPECT_NE(afterClose, -1) << "no frame after the window closed";
  EXPECT_LE(afterSwitch, kFirstFrameMs);
  EXPECT_LE(afterClose, kFirstFrameMs);
  EXPECT_GT(closed, 0.3 * seen) << "it did not draw on once the window closed";
  EXPECT_TRUE(window.waitFor(5000));
  wallpaper.signal(SIGTERM);
  ASSERT_TRUE(wallpaper.waitFor(5000));
  EXPECT_EQ(wallpaper.exitCode(), 0);
}

// Each output's process asks about its own output: a window on the first
// pauses that one only.
TEST(WallpaperUnderWindows, OnlyTheCoveredOutputPauses) {
  SwaySession session{ShippedSway{}, 2};
  ASSERT_TRUE(session.running()) << "sway did not start with its shipped config";
  std::vector<std::string> environment = session.environment();
  environment.push_back("DISPLAY=");
  ChildProcess wallpaper;
  ASSERT_TRUE(wallpaper.start({WISPS_BINARY, "--wallpaper"}, environment));
  std::vector<pid_t> family;
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return (family = familyOf(wallpaper.pid)).size() == 3; }));
  session.message("focus output HEADLESS-1");
  ChildProcess window;
  ASSERT_TRUE(window.start({WISPS_BINARY}, environment));
  ASSERT_TRUE(eventually(5000, [&] {
    return session.message("-t get_tree").find("\"app_id\": \"wisps\"") != std::string::npos;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  double used[2] = {cpuSeconds(family[1]), cpuSeconds(family[2])};
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  used[0] = cpuSeconds(family[1]) - used[0];
  used[1] = cpuSeconds(family[2]) - used[1];
  std::printf("[ wallpaper, two outputs ] CPU over 2 s: %.3f s and %.3f s\n", used[0], used[1]);
  EXPECT_LE(std::min(used[0], used[1]), kHiddenShare * std::max(used[0], used[1]))
      << "the covered output's wallpaper drew on";
  EXPECT_GT(std::max(used[0], used[1]), 0.1) << "the uncovered output's wallpaper paused too";
  session.message("'[app_id=wisps] kill'");
  EXPECT_TRUE(window.waitFor(5000));
  wallpaper.signal(SIGTERM);
  ASSERT_TRUE(wallpaper.waitFor(5000));
  EXPECT_EQ(wallpaper.exitCode(), 0);
}

}  // namespace
