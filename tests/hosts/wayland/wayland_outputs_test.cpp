// `wisps -s` and `--wallpaper` over several Wayland outputs: one pointer
// reference for all of them, a wallpaper output's process replaced when it
// dies, and outputs unplugged and plugged again while the saver runs.
#include <gtest/gtest.h>

#include "wayland_session.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <thread>
#include <unistd.h>

namespace {

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;
// The two outputs side by side, as the virtual pointer's absolute motion
// spans them.
const char* kLayout = " 1280 480";
// Outputs unplugged and plugged again: more than a client keeps at once,
// as over days of docking.
const int kPlugs = 15;

// A process's open descriptors, or those whose target starts with `kind`
// (the compositor's buffers come and go with its timing; its clients'
// connections are sockets).
int openFds(pid_t pid, const std::string& kind = "") {
  std::string path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(path.c_str());
  if (!dir) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[256] = {0};
    ssize_t length = readlink((path + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length >= 0 && std::string(target).rfind(kind, 0) == 0) ++count;
  }
  closedir(dir);
  return count;
}

// Resident memory in KB, from /proc.
long residentKb(pid_t pid) {
  std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

int linesWith(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct Saver {
  const SwaySession& session;
  ChildProcess wisps;

  bool start(std::vector<std::string> args) {
    args.insert(args.begin(), WISPS_BINARY);
    std::vector<std::string> environment = session.environment();
    environment.push_back("DISPLAY=");
    return wisps.start(args, environment);
  }
  bool showsSmoke(const std::string& output) {
    return eventually(kPictureTimeoutMs, [&] {
      return session.smokeOn(output) || (wisps.waitFor(0), wisps.exited());
    }) && !wisps.exited();
  }
};

// Each case: where the pointer is when the saver starts (HEADLESS-2 begins
// at x = 640), then its moves.
TEST(WaylandOutputs, MotionOverTwoOutputsIsMeasuredFromOnePoint) {
  const struct {
    const char* name;
    int startX;
    std::vector<std::string> moves;
    bool ends;
  } cases[] = {
      {"12 px across the edge", 630, {"move 12 0"}, true},
      {"3 px across the edge", 637, {"move 3 0"}, false},
      {"over to the other output and back", 630, {"place 900 240", "place 631 240"}, true},
  };
  SwaySession session(2);
  ASSERT_TRUE(session.running()) << "sway did not start";
  PointerHelper pointer(session);
  ASSERT_TRUE(pointer.ready()) << pointer.helper.errors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pointer.send("place " + std::to_string(c.startX) + " 240" + kLayout);
    Saver saver{session, {}};
    ASSERT_TRUE(saver.start({"-s"}));
    ASSERT_TRUE(saver.showsSmoke("HEADLESS-1")) << saver.wisps.errors();
    ASSERT_TRUE(saver.showsSmoke("HEADLESS-2")) << saver.wisps.errors();
    // The saver sees the pointer where it is: sway 1.7 tells a surface
    // mapped under it at once, sway 1.10 on the next motion, this one, on
    // the spot.
    pointer.send("place " + std::to_string(c.startX) + " 240" + kLayout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(saver.wisps.waitFor(0)) << "ended by a motion on the spot";
    for (const std::string& move : c.moves)
      pointer.send(move.rfind("place", 0) == 0 ? move + kLayout : move);
    if (c.ends) {
      EXPECT_TRUE(saver.wisps.waitFor(kExitTimeoutMs)) << "the move did not end it";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      EXPECT_FALSE(saver.wisps.waitFor(0)) << "a move of 3 px ended it";
      saver.wisps.signal(SIGTERM);
      EXPECT_TRUE(saver.wisps.waitFor(kExitTimeoutMs));
    }
    EXPECT_EQ(saver.wisps.exitCode(), 0) << saver.wisps.errors();
    EXPECT_EQ(saver.wisps.errors(), "");
  }
}

// A killed output's process is replaced, with one line; the other output's
// process draws on untouched. Killed five times within a minute, that
// output is given up, and the rest carries on.
TEST(WaylandOutputs, TheWallpaperReplacesAKilledOutputProcessAndGivesUpOnARepeatOffender) {
  SwaySession session(2);
  ASSERT_TRUE(session.running()) << "sway did not start";
  Saver saver{session, {}};
  ASSERT_TRUE(saver.start({"--wallpaper"}));
  ASSERT_TRUE(saver.showsSmoke("HEADLESS-1")) << saver.wisps.errors();
  ASSERT_TRUE(saver.showsSmoke("HEADLESS-2")) << saver.wisps.errors();
  std::vector<pid_t> children = childrenOf(saver.wisps.pid);
  ASSERT_EQ(children.size(), 2u);
  pid_t victim = children[1], other = children[0];
  double otherCpu = cpuSeconds(other);

  std::string output;  // the killed process's, as its message names it
  for (int death = 1; death <= 5; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    ASSERT_EQ(kill(victim, SIGKILL), 0);
    if (death < 5) {
      pid_t replacement = 0;
      bool back = eventually(2000, [&] {
        std::string said = saver.wisps.errors();
        for (const char* name : {"HEADLESS-1", "HEADLESS-2"})
          if (output.empty() && said.find(std::string(name) + " ended") != std::string::npos)
            output = name;
        for (pid_t child : childrenOf(saver.wisps.pid))
          if (child != other && child != victim) replacement = child;
        return replacement != 0 && !output.empty() && session.smokeOn(output);
      });
      EXPECT_TRUE(back) << "no smoke again within 2 s; " << saver.wisps.errors();
      ASSERT_NE(replacement, 0) << saver.wisps.errors();
      victim = replacement;
    } else {
      // The killed process is gone before the line giving it up is out.
      ASSERT_TRUE(eventually(2000, [&] {
        return childrenOf(saver.wisps.pid).size() == 1 &&
               saver.wisps.errors().find("giving up") != std::string::npos;
      })) << saver.wisps.errors();
    }
    ASSERT_FALSE(saver.wisps.waitFor(0)) << "the wallpaper ended: " << saver.wisps.errors();
  }
  std::string said = saver.wisps.errors();
  std::printf("[ wallpaper ] %s", said.c_str());
  EXPECT_EQ(linesWith(said, "\n"), 5) << said;
  std::string replaced = "wisps: the wallpaper on " + output + " ended (signal 9, Killed)";
  EXPECT_EQ(linesWith(said, replaced), 4) << said;
  EXPECT_EQ(linesWith(said, "starting it again\n"), 4) << said;
  EXPECT_EQ(linesWith(said, "5 times within a minute"), 1) << said;
  EXPECT_EQ(linesWith(said, "giving up on that output\n"), 1) << said;

  // The other output never stopped: the same process, drawing all along.
  EXPECT_EQ(childrenOf(saver.wisps.pid), std::vector<pid_t>{other});
  EXPECT_GT(cpuSeconds(other), otherCpu);
  std::string kept = output == "HEADLESS-1" ? "HEADLESS-2" : "HEADLESS-1";
  EXPECT_TRUE(session.smokeOn(kept));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(childrenOf(saver.wisps.pid).size(), 1u) << "the given-up output came back";
  saver.wisps.signal(SIGTERM);
  ASSERT_TRUE(saver.wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(saver.wisps.exitCode(), 0);
}

// Full screen is not half a saver: one output's process killed ends it all,
// with a line that says so.
TEST(WaylandOutputs, FullScreenEndsWithALineWhenAnOutputProcessIsKilled) {
  SwaySession session(2);
  ASSERT_TRUE(session.running()) << "sway did not start";
  Saver saver{session, {}};
  ASSERT_TRUE(saver.start({"-s"}));
  ASSERT_TRUE(saver.showsSmoke("HEADLESS-1")) << saver.wisps.errors();
  ASSERT_TRUE(saver.showsSmoke("HEADLESS-2")) << saver.wisps.errors();
  std::vector<pid_t> children = childrenOf(saver.wisps.pid);
  ASSERT_FALSE(children.empty());
  ASSERT_EQ(kill(children.back(), SIGKILL), 0);
  ASSERT_TRUE(saver.wisps.waitFor(kExitTimeoutMs)) << "the other outputs stayed covered";
  EXPECT_EQ(saver.wisps.exitCode(), 1);
  std::string said = saver.wisps.errors();
  EXPECT_EQ(linesWith(said, "\n"), 1) << said;
  EXPECT_EQ(said.rfind("wisps: the saver on HEADLESS-", 0), 0u) << said;
  EXPECT_NE(said.find(" ended (signal 9, Killed)\n"), std::string::npos) << said;
  EXPECT_TRUE(eventually(2000, [&] {
    return !session.smokeOn("HEADLESS-1") && !session.smokeOn("HEADLESS-2");
  })) << "a saver stayed";
}

// The second of two outputs unplugged and another plugged, again and again, on a
// sway nested in another (sway's own backends other than DRM cannot
// disable an output): its surface goes and a new one comes with smoke, the
// first output's process draws on, nothing is left over, and a key still
// ends the saver.
TEST(WaylandOutputs, OutputsUnpluggedAndPluggedAgainAndAgain) {
  for (const char* mode : {"-s", "--wallpaper"}) {
    SCOPED_TRACE(mode);
    SwaySession outer(2);
    ASSERT_TRUE(outer.running()) << "sway did not start";
    SwaySession session(outer, 2);
    ASSERT_TRUE(session.running()) << "the nested sway did not start: " << session.sway.errors();
    // NOTE: a sway 1.10 nested in another (its wayland backend) draws only
    // one of its outputs: grim on the other waits for good, with its window
    // in full view in the host, before Wisps starts, so nothing here could
    // be seen; this runs on sway 1.7 until a way to unplug outputs is found
    // on 1.10.
    if (outer.minorVersion() >= 10)
      GTEST_SKIP() << "sway 1." << outer.minorVersion() << " nested draws one output only";
    Saver saver{session, {}};
    ASSERT_TRUE(saver.start({mode}));
    ASSERT_TRUE(saver.showsSmoke("WL-1")) << saver.wisps.errors();
    ASSERT_TRUE(saver.showsSmoke("WL-2")) << saver.wisps.errors();
    // However the processes are laid out, one fewer while an output is
    // unplugged, as many again once one is plugged; those that stay, stay.
    size_t processes = childrenOf(saver.wisps.pid).size();
    ASSERT_GE(processes, 1u);
    std::vector<pid_t> stayed;
    int fds = openFds(saver.wisps.pid), swayFds = openFds(session.sway.pid, "socket:");
    long memory = residentKb(saver.wisps.pid);
    for (int cycle = 0; cycle < kPlugs; ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      std::string name = "WL-" + std::to_string(cycle + 2);
      session.unplug(name);
      EXPECT_TRUE(eventually(3000, [&] {
        return childrenOf(saver.wisps.pid).size() == processes - 1;
      }))
          << "the unplugged output's process stayed";
      EXPECT_EQ(session.message("-t get_outputs").find("\"" + name + "\""), std::string::npos);
      if (cycle == 0) stayed = childrenOf(saver.wisps.pid);
      session.message("create_output");
      std::string plugged = "WL-" + std::to_string(cycle + 3);
      EXPECT_TRUE(saver.showsSmoke(plugged)) << "no smoke on " << plugged << ": "
                                             << saver.wisps.errors();
      ASSERT_FALSE(saver.wisps.waitFor(0)) << saver.wisps.errors();
      std::vector<pid_t> now = childrenOf(saver.wisps.pid);
      EXPECT_EQ(now.size(), processes);
      for (pid_t pid : stayed)
        EXPECT_NE(std::find(now.begin(), now.end(), pid), now.end())
            << "WL-1's process was replaced";
    }
    EXPECT_TRUE(session.smokeOn("WL-1"));
    EXPECT_EQ(openFds(saver.wisps.pid), fds);
    // No more than before: a client of the tests' own (grim, swaymsg) still
    // connected when they were first counted may have gone since.
    EXPECT_TRUE(eventually(2000, [&] { return openFds(session.sway.pid, "socket:") <= swayFds; }))
        << openFds(session.sway.pid, "socket:") << " client sockets in sway, " << swayFds
        << " before";
    long grown = residentKb(saver.wisps.pid) - memory;
    std::printf("[ %s ] first process's memory grew %ld KB over %d plugs\n", mode, grown, kPlugs);
    EXPECT_LT(grown, 1024);
    if (std::string(mode) == "-s") {
      for (int attempt = 0; attempt < 4 && !saver.wisps.waitFor(0); ++attempt) {
        ASSERT_EQ(session.run("wtype -s 200 x"), 0);
        if (saver.wisps.waitFor(1500)) break;
      }
    } else {
      saver.wisps.signal(SIGTERM);
    }
    ASSERT_TRUE(saver.wisps.waitFor(kExitTimeoutMs)) << "did not end";
    EXPECT_EQ(saver.wisps.exitCode(), 0) << saver.wisps.errors();
    EXPECT_EQ(saver.wisps.errors(), "");
  }
}

}  // namespace
