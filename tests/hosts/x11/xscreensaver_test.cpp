// The real client: Debian's xscreensaver daemon runs `wisps --root` as its
// one hack on a private Xvfb, shows the smoke, and ends it on deactivation.
#include <gtest/gtest.h>

#include "x_session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The daemon refuses to run hacks as root, so a root test runs it as nobody.
struct DaemonUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // Both ids stay 0 when the test is not root, which later code reads as no change of user; they
  // also stay 0 for root without a nobody entry, and the test's first geteuid check tells the two
  // apart.
  DaemonUser() {
    if (geteuid() != 0) return;
    if (passwd* nobody = getpwnam("nobody")) {
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
    }
  }
};

// Owns the daemon's temporary home; an empty path means set-up failed, and the destructor then
// removes nothing.
struct HomeDir {
  std::string path;
  explicit HomeDir(const DaemonUser& user) {
    char pattern[] = "/tmp/wisps-xscreensaver-XXXXXX";
    if (!mkdtemp(pattern)) return;
    path = pattern;
    chmod(path.c_str(), 0755);
    if (user.uid != 0 && chown(path.c_str(), user.uid, user.gid) != 0) path.clear();
  }
  ~HomeDir() {
    if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0) std::perror("rm");
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& text, const DaemonUser& user, mode_t mode) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // mode and owner change.
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  if (user.uid != 0 && chown(path.c_str(), user.uid, user.gid) != 0) ADD_FAILURE() << "chown " << path;
}

// xscreensaver signals the process it started; this one passes the signal on
// and writes down how wisps ended, which the daemon does not report.
std::string launcher(const std::string& home) {
  // Wisps runs in the background because a shell runs its trap during wait, but not during a
  // foreground command. The trapped TERM makes the first wait return 143 (128 + 15) while wisps
  // may still be ending; kill -0 finds it alive, and the second wait gets its real status. The
  // status is written last, so its file marks the end of wisps.
  return "#!/bin/sh\n"
         "'" + wispsBinary() + "' \"$@\" 2>'" + home + "/wisps.err' &\n"
         "child=$!\n"
         "trap 'kill -TERM $child' TERM\n"
         "wait $child\n"
         "status=$?\n"
         "[ $status -gt 128 ] && kill -0 $child 2>/dev/null && { wait $child; status=$?; }\n"
         "echo $status >'" + home + "/wisps.status'\n";
}

std::string settings(const std::string& home) {
  // The hour's timeout keeps idleness from starting the hack during the test, so --select does.
  // The launcher is the only program: index 0 here, 1 for --select.
  return "mode: one\n"
         "selected: 0\n"
         "lock: False\n"
         "splash: False\n"
         "fade: False\n"
         "unfade: False\n"
         "timeout: 1:00:00\n"
         "programs: \\\n"
         "  GL: " + home + "/wisps-launcher --root \\n\\\n\n";
}

TEST(Xscreensaver, RunsWispsAsItsHackAndEndsItCleanly) {
  ASSERT_FALSE(wispsBinary().empty());
  DaemonUser user;
  ASSERT_TRUE(geteuid() != 0 || user.uid != 0) << "no unprivileged user to run the daemon";
  // Declared before the server and daemon, so it is destroyed after both.
  HomeDir home(user);
  ASSERT_FALSE(home.path.empty());
  writeFile(home.file(".xscreensaver"), settings(home.path), user, 0644);
  writeFile(home.file("wisps-launcher"), launcher(home.path), user, 0755);

  XvfbServer server(320, 240);
  ASSERT_TRUE(server.running());
  std::vector<std::string> environment = {"DISPLAY=" + server.name, "HOME=" + home.path,
                                          "USER=nobody", "LOGNAME=nobody"};
  ChildProcess daemon;
  ASSERT_TRUE(daemon.start({"xscreensaver", "-no-splash", "-verbose"}, environment, user.uid, user.gid));
  auto command = [&](std::vector<std::string> what) {
    what.insert(what.begin(), "xscreensaver-command");
    ChildProcess client;
    if (!client.start(what, environment, user.uid, user.gid)) return false;
    return client.waitFor(10000) && client.exitCode() == 0;
  };
  // The daemon starts asynchronously; the first answered query shows it takes commands.
  ASSERT_TRUE(eventually(20000, [&] { return command({"-time"}); })) << daemon.errors();

  ASSERT_TRUE(command({"--select", "1"})) << daemon.errors();
  ScreenColours colours;
  EXPECT_TRUE(eventually(20000, [&] {
    colours = readScreen(server.display, DefaultRootWindow(server.display));
    return smokeSeen(colours);
  })) << "lit " << colours.lit << "\n" << daemon.errors();

  ASSERT_TRUE(command({"--deactivate"})) << daemon.errors();
  std::string status;
  EXPECT_TRUE(eventually(10000, [&] {
    status = readFile(home.file("wisps.status"));
    // The shell creates the file before echo fills it, so empty text means keep waiting.
    return !status.empty();
  })) << daemon.errors();
  // A wisps killed by the TERM instead of handling it would give 143.
  EXPECT_EQ(status, "0\n") << readFile(home.file("wisps.err"));
  EXPECT_EQ(readFile(home.file("wisps.err")), "");
  daemon.signal(SIGTERM);
  daemon.waitFor(5000);
}

}  // namespace
