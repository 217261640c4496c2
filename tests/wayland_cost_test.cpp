// What the Wayland window costs while nobody can see it, on a headless sway:
// CPU time over 5 s seen and unseen (moved to a hidden workspace, or under a
// full-screen window), how soon a frame comes once it is seen again, and
// input still handled meanwhile.
#include <gtest/gtest.h>

#include "wayland_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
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

int framesSince(const std::string& log, uint32_t since, uint32_t* first) {
  int count = 0;
  for (const ProtocolLine& line : protocolLog(log)) {
    // A frame attaches a buffer, then commits; a commit alone answers a configure.
    if (line.text.find(".attach(") == std::string::npos || line.text.find("-> ") == std::string::npos)
      continue;
    if (protocolMsBetween(since, line.ms) < 0) continue;
    if (count++ == 0 && first) *first = line.ms;
  }
  return count;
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
      return blueDominant(colours) && colours.lit > 0.05;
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

}  // namespace
