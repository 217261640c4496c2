// The real client on MATE: mate-screensaver, on a private Xvfb and D-Bus
// session, set to the single theme screensavers-wisps, runs the hack its
// menu entry names, shows the smoke, and ends it on deactivation.
#include <gtest/gtest.h>

#include "x_session.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ScratchHome {
  std::string path;
  ScratchHome() {
    char pattern[] = "/tmp/wisps-mate-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~ScratchHome() {
    if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0) std::perror("rm");
  }
};

// The children of `parent` whose command name is `name`.
std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    // "pid (comm) state ppid ..."; comm may hold spaces, so read from the last ')'.
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z' && stat.substr(open + 1, close - open - 1) == name) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

bool running(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(MateScreensaver, RunsTheWispsThemeAndEndsItOnDeactivation) {
  ScratchHome home;
  ASSERT_FALSE(home.path.empty());
  std::string runtime = home.path + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  XvfbServer server(320, 240);
  ASSERT_TRUE(server.running());

  // Where the menu finds the entry: the system's folders, after the build's
  // own install when a test of the build tree names one.
  std::string dataDirs = "/usr/local/share:/usr/share";
  if (const char* extra = std::getenv("WISPS_MATE_DATA")) dataDirs = std::string(extra) + ":" + dataDirs;
  std::string bus = "unix:path=" + runtime + "/bus";
  std::vector<std::string> environment = {
      "DISPLAY=" + server.name, "HOME=" + home.path, "XDG_RUNTIME_DIR=" + runtime,
      "XDG_CONFIG_HOME=" + home.path + "/config", "XDG_CACHE_HOME=" + home.path + "/cache",
      "XDG_DATA_HOME=" + home.path + "/data", "XDG_DATA_DIRS=" + dataDirs,
      "DBUS_SESSION_BUS_ADDRESS=" + bus, "XDG_CURRENT_DESKTOP=MATE"};
  auto run = [&](std::vector<std::string> argv) {
    ChildProcess client;
    if (!client.start(argv, environment)) return false;
    return client.waitFor(10000) && client.exitCode() == 0;
  };

  ChildProcess dbus;
  ASSERT_TRUE(dbus.start({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, environment));
  ASSERT_TRUE(eventually(10000, [&] { return run({"dbus-send", "--session", "--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.Peer.Ping"}); }))
      << dbus.errors();
  // Settings go through dconf on this bus, as on a MATE desktop.
  ASSERT_TRUE(run({"gsettings", "set", "org.mate.screensaver", "mode", "single"}));
  ASSERT_TRUE(run({"gsettings", "set", "org.mate.screensaver", "themes", "['screensavers-wisps']"}));
  ASSERT_TRUE(run({"gsettings", "set", "org.mate.screensaver", "lock-enabled", "false"}));

  ChildProcess daemon;
  ASSERT_TRUE(daemon.start({"mate-screensaver", "--no-daemon", "--debug"}, environment));
  ASSERT_TRUE(eventually(20000, [&] { return run({"mate-screensaver-command", "--query"}); })) << daemon.errors();
  ASSERT_TRUE(run({"mate-screensaver-command", "--activate"})) << daemon.errors();

  std::vector<pid_t> saver;
  ASSERT_TRUE(eventually(10000, [&] {
    saver = childrenNamed(daemon.pid, "wisps");
    return saver.size() == 1;
  })) << "mate-screensaver started no wisps\n" << daemon.errors();
  ScreenColours colours;
  EXPECT_TRUE(eventually(20000, [&] {
    colours = readScreen(server.display, DefaultRootWindow(server.display));
    return smokeSeen(colours);
  })) << "lit " << colours.lit << " red " << colours.red << " green " << colours.green << " blue "
      << colours.blue << "\n" << daemon.errors();

  ASSERT_TRUE(run({"mate-screensaver-command", "--deactivate"})) << daemon.errors();
  auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually(5000, [&] { return !running(saver[0]); })) << daemon.errors();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  EXPECT_LE(took.count(), 1000) << "wisps took " << took.count() << " ms to end";
  // The saver writes to the daemon's stderr: a message of its own is an error.
  EXPECT_TRUE(eventually(2000, [&] { return daemon.errors().find("Job died") != std::string::npos; }))
      << daemon.errors();
  std::string log = daemon.errors();
  EXPECT_EQ(log.find("wisps:"), std::string::npos) << log;
  EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

  daemon.signal(SIGTERM);
  daemon.waitFor(5000);
  dbus.signal(SIGTERM);
  dbus.waitFor(5000);
}

}  // namespace
