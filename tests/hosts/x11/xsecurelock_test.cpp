// The real client: xsecurelock runs `wisps -root` as its saver
// (XSECURELOCK_SAVER=saver_xscreensaver) on two monitors of different
// sizes, one picture on each through its multiplexer, and takes every Wisps
// process with it when it is stopped.
#include "x11_monitors.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the README sets it up: the hack's folder (XSECURELOCK_XSCREENSAVER_PATH,
// /usr/libexec/xscreensaver where Wisps is installed) holding `wisps`, and
// `wisps --root` picked in ~/.xscreensaver, which saver_xscreensaver reads.
struct SaverFolder {
  std::string path, home;
  SaverFolder() {
    char pattern[] = "/tmp/wisps-xsecurelock-XXXXXX";
    if (!mkdtemp(pattern)) return;
    std::string top = pattern;
    if (mkdir((top + "/savers").c_str(), 0755) != 0 || mkdir((top + "/home").c_str(), 0700) != 0 ||
        symlink(wispsBinary().c_str(), (top + "/savers/wisps").c_str()) != 0)
      return;
    path = top + "/savers";
    home = top + "/home";
    std::ofstream(home + "/.xscreensaver") << "mode: one\n"
                                              "selected: 0\n"
                                              "programs: \\\n"
                                              "  GL: wisps --root \\n\\\n\n";
  }
  ~SaverFolder() {
    if (!home.empty() && std::system(("rm -rf '" + home.substr(0, home.rfind('/')) + "'").c_str()) != 0)
      std::perror("rm");
  }
};

class Xsecurelock : public TwoMonitors {};

TEST_F(Xsecurelock, RunsWispsOnEachMonitorAndASigtermLeavesNoWispsProcess) {
  std::string binary = wispsBinary();
  ASSERT_FALSE(binary.empty());
  char resolved[4096];
  ASSERT_NE(realpath(binary.c_str(), resolved), nullptr);
  ASSERT_TRUE(processesRunning(resolved).empty()) << "a Wisps process from before";
  SaverFolder savers;
  ASSERT_FALSE(savers.path.empty());
  // The fixture's child is the locker here: its checks stop when it ends.
  ChildProcess& locker = wisps;
  ASSERT_TRUE(locker.start({"xsecurelock"},
                           {"DISPLAY=" + server.name, "HOME=" + savers.home,
                            "XSECURELOCK_SAVER=saver_xscreensaver",
                            "XSECURELOCK_XSCREENSAVER_PATH=" + savers.path}));
  // One saver per monitor, each centred on its own (not one picture across
  // the screen, nor one monitor left bare).
  std::vector<pid_t> running;
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    running = processesRunning(resolved);
    return running.size() == 2 || (locker.waitFor(0) && locker.exited());
  })) << running.size() << " Wisps processes; " << locker.errors();
  ASSERT_FALSE(locker.waitFor(0)) << "xsecurelock ended: " << locker.errors();
  EXPECT_TRUE(smokeCentredOn(kLeft)) << locker.errors();
  EXPECT_TRUE(smokeCentredOn(kRight)) << locker.errors();
  std::vector<unsigned long> strip = pixelsOf(server.display, kBelowRight);
  size_t lit = 0;
  for (unsigned long pixel : strip) lit += (pixel & 0xffffff) != 0;
  EXPECT_EQ(lit, 0u) << "smoke below the smaller monitor, where none shows";

  locker.signal(SIGTERM);
  EXPECT_TRUE(locker.waitFor(kExitTimeoutMs)) << "xsecurelock did not end";
  EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return processesRunning(resolved).empty(); }))
      << processesRunning(resolved).size() << " Wisps processes outlived xsecurelock";
  for (pid_t pid : processesRunning(resolved)) ::kill(pid, SIGKILL);
}

}  // namespace
