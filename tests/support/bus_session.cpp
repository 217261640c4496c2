// The test's own D-Bus session: started under `timeout` in a clean
// environment, its address written to a file once the bus is up, and
// everything of its group signalled and reaped at the end.
#include "bus_session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool BusSession::makeFolder(const char* prefix) {
  // What the session leaves behind as it ends (the compositor, its bus)
  // comes to this process, which reaps it, rather than to init.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return false;
  dir = name.data();
  return mkdir(runtimeDir().c_str(), 0700) == 0 && mkdir((dir + "/home").c_str(), 0700) == 0;
}

bool BusSession::start(const char* lifetimeSeconds, const std::vector<std::string>& environment,
                       const std::string& command) {
  std::string addressFile = dir + "/bus";
  std::vector<std::string> argv = {"timeout", "-k", "5", lifetimeSeconds, "env", "-i", "PATH=/usr/bin:/bin",
                                   "HOME=" + dir + "/home", "XDG_RUNTIME_DIR=" + runtimeDir()};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(), {"dbus-run-session", "--", "sh", "-c",
                           "echo \"$DBUS_SESSION_BUS_ADDRESS\" > " + quoted(addressFile + ".new") +
                               " && mv " + quoted(addressFile + ".new") + " " + quoted(addressFile) +
                               " && " + command});
  return group.start(argv, {});
}

std::string BusSession::writtenAddress() const {
  std::string address = readFile(dir + "/bus");
  return address.substr(0, address.find('\n'));
}

bool BusSession::reapedGroup() const {
  while (waitpid(-group.pid, nullptr, WNOHANG) > 0) {
  }
  return waitpid(-group.pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

BusSession::~BusSession() {
  if (group.pid > 0 && !group.exited()) {
    kill(-group.pid, SIGTERM);  // `timeout` passes it on to its group too
    if (!group.waitFor(5000)) kill(-group.pid, SIGKILL);
    group.waitFor(1000);
  }
  // Whatever is left of the group is this process's to reap, so while
  // some of it is there the group is still the session's to signal.
  if (group.exited() && !reapedGroup()) {
    if (!eventually(3000, [&] { return reapedGroup(); })) kill(-group.pid, SIGTERM);
    if (!eventually(3000, [&] { return reapedGroup(); })) kill(-group.pid, SIGKILL);
    eventually(1000, [&] { return reapedGroup(); });
  }
  if (!dir.empty() && std::system(("rm -rf " + quoted(dir)).c_str()) != 0) std::perror("rm");
}
