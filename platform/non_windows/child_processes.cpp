// Starting, reaping and ending child processes, and the give-up rule for
// one that keeps dying.
#include "platform/non_windows/child_processes.h"

#include "platform/non_windows/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What this process holds alone: one list for the process, since what it
// holds (a lock, a bus name) is the process's, not any one host's.
int heldFds[8];
int heldCount = 0;

// The program's own file by its name, so the child is named after it (the
// kernel names a process after the file it runs: through /proc/self/exe,
// that is "exe"). A file replaced since (an upgrade) is run through
// /proc/self/exe, the one path that still reaches it.
std::string programPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "/proc/self/exe";
  path[length] = 0;
  if (access(path, X_OK) != 0) return "/proc/self/exe";
  return path;
}

void closeInheritedFds() {
  long open = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (open > 0 && open < 4096 ? open : 4096); ++fd) close(fd);
}

// In the child: it ends when the parent does, unless it may outlive it. A
// parent gone before the death signal was set is looked for too.
void followParent(WithParent parent, pid_t parentPid) {
  if (parent == WithParent::Outlives) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parentPid) _exit(0);
}

}  // namespace

ChildEnd childEndOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return ChildEnd::Killed;
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) == 0) return ChildEnd::Input;
  if (WEXITSTATUS(waitStatus) == kChildOutputGoneStatus) return ChildEnd::OutputGone;
  return ChildEnd::Failed;
}

std::string howChildEnded(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const char* name = strsignal(WTERMSIG(waitStatus));
    return "signal " + std::to_string(WTERMSIG(waitStatus)) + (name ? std::string(", ") + name : "");
  }
  return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
}

pid_t startProgram(const std::vector<std::string>& arguments, const char* variable,
                   const char* value, WithParent parent) {
  // Everything the child needs is made before the fork.
  std::string path = programPath();
  std::vector<std::string> words;
  words.push_back("wisps");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  pid_t parentPid = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid > 0 ? pid : 0;
  followParent(parent, parentPid);
  closeInheritedFds();
  if (variable) setenv(variable, value, 1);
  execv(path.c_str(), argv.data());
  _exit(127);
}

pid_t startForked(int (*run)(void* state), void* state, const int* closeFds, int closeCount) {
  pid_t parentPid = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid > 0 ? pid : 0;
  followParent(WithParent::Ends, parentPid);
  renewStopSignalPipe();
  for (int i = 0; i < closeCount; ++i)
    if (closeFds[i] >= 0) close(closeFds[i]);
  for (int i = 0; i < heldCount; ++i) close(heldFds[i]);
  _exit(run(state));
}

void keepFromChildren(int fd) {
  if (fd >= 0 && heldCount < static_cast<int>(sizeof heldFds / sizeof heldFds[0]))
    heldFds[heldCount++] = fd;
}

bool childEnded(pid_t* pid, int* waitStatus) {
  if (*pid <= 0 || waitpid(*pid, waitStatus, WNOHANG) != *pid) return false;
  *pid = 0;
  return true;
}

void endChildren(pid_t* pids, int count) {
  for (int i = 0; i < count; ++i)
    if (pids[i] > 0) kill(pids[i], SIGTERM);
  for (int i = 0; i < count; ++i) {
    if (pids[i] <= 0) continue;
    while (waitpid(pids[i], nullptr, 0) < 0 && errno == EINTR) {
    }
    pids[i] = 0;
  }
}

bool noteDeath(DeathRecord* record, uint64_t nowMs) {
  uint64_t* died = record->atMs;
  for (int i = 0; i + 1 < kDeathLimit; ++i) died[i] = died[i + 1];
  died[kDeathLimit - 1] = nowMs;
  return died[0] != 0 && nowMs - died[0] < kDeathWindowMs;
}
