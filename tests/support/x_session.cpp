// Xvfb, child processes and screen reading for the X11 host's tests.
#include "x_session.h"
#include "pictures.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the programs a test needs and reads back what they did: exit statuses, kept output, /proc
// entries and pixels on an X screen. An XvfbServer is built first. Its display connection then
// serves the window and screen functions, and its name serves commands run beside the test. A
// ChildProcess goes from start through waitFor, which records the wait status that exited,
// exitCode and signal rely on. Destructors end the processes and remove the scratch files, so
// output has to be read while the object lives.
extern char** environ;

namespace {

// mkstemp creates the file and writes the unique name into `pattern`. The descriptor is closed at
// once because callers use the file by path.
std::string scratchFile(const char* stem) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/wisps-%s-XXXXXX", stem);
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  return pattern;
}

// Reads the display number Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd) {
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char c;
  while (std::chrono::steady_clock::now() < deadline) {
    ssize_t got = read(fd, &c, 1);
    if (got == 1 && c == '\n') break;
    if (got == 1) number += c;
    // Zero means no write end is open any more, as when Xvfb exits early, so the caller gets
    // whatever came before, usually "". A failed read (-1) is retried.
    if (got == 0) break;
  }
  return number;
}

// Xlib's default handler ends the process on a protocol error. With this one the failing call
// reports it by its return value, which readScreen, readScreenArea and windowAlive depend on.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  int pipeEnds[2];
  // Each early return leaves `display` null, so running() is false, while a pid already set is
  // still cleaned up by the destructor.
  if (pipe(pipeEnds) != 0) return;
  pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(pipeEnds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Without -noreset the server would reset itself, dropping its state, whenever its last client
    // disconnected.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // _exit skips exit handlers and static destructors, which belong to the parent. Run here,
    // SharedBinary's destructor would delete the directory the parent still uses.
    _exit(127);
  }
  // The parent's copy of the write end must go before reading, or the pipe would never report its
  // end if Xvfb died.
  close(pipeEnds[1]);
  std::string number = readDisplayNumber(pipeEnds[0]);
  close(pipeEnds[0]);
  if (number.empty()) return;
  name = ":" + number;
  display = XOpenDisplay(name.c_str());
  XSetErrorHandler(ignoreErrors);
}

XvfbServer::~XvfbServer() {
  // The connection closes while the server still runs, because Xlib treats a lost server as fatal
  // to the process.
  if (display) XCloseDisplay(display);
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

ChildProcess::~ChildProcess() {
  if (pid > 0 && !exited()) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (!outPath.empty()) unlink(outPath.c_str());
  if (!errPath.empty()) unlink(errPath.c_str());
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, uid_t runAs,
                         gid_t runAsGroup) {
  outPath = scratchFile("out");
  errPath = scratchFile("err");
  if (runAs != 0) {
    // A group of -1 leaves the file's group as it is; only the owner changes.
    if (chown(outPath.c_str(), runAs, static_cast<gid_t>(-1)) != 0 ||
        chown(errPath.c_str(), runAs, static_cast<gid_t>(-1)) != 0)
      return false;
  }
  pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
    int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer it is given, so each setting needs storage of its own until exec.
    // The parent's environment is untouched, since this runs in the child.
    for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
    // Groups go first and the user last: after setuid to an ordinary user the process may no
    // longer change its groups. Failure shows as exit code 126, a failed exec as 127.
    if (runAs != 0 && (setgroups(0, nullptr) != 0 || setgid(runAsGroup) != 0 || setuid(runAs) != 0))
      _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // -1 marks a child not yet collected; exited() tests for exactly this value.
  status = -1;
  return pid > 0;
}

bool ChildProcess::waitFor(int milliseconds) {
  if (exited()) return true;
  // waitpid hands over a child's status once only, so the early return above keeps a collected
  // child from being waited for again.
  return eventually(milliseconds, [this] { return waitpid(pid, &status, WNOHANG) == pid; });
}

// True only once waitFor has collected the child. One that has ended but was not waited for still
// counts as running.
bool ChildProcess::exited() const { return status != -1; }

int ChildProcess::exitCode() const {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives -1009, which no ordinary exit code (0 to 255) can equal. A
  // status still at -1 matches neither test and gives -1.
  if (WIFSIGNALED(status)) return -1000 - WTERMSIG(status);
  return -1;
}

std::string ChildProcess::output() const { return readFile(outPath); }

std::string ChildProcess::errors() const { return readFile(errPath); }

std::vector<pid_t> processesRunning(const std::string& binary) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  char target[4096];
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    // atoi gives 0 for entries that are not process numbers, such as "self", so they are skipped.
    if (pid <= 0) continue;
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    // readlink adds no terminator; the size passed above leaves room for this one.
    target[length] = '\0';
    // The kernel's link is a resolved absolute path, so `binary` must be written the same way to
    // match.
    if (binary == target) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ChildProcess::signal(int number) {
  if (pid > 0 && !exited()) kill(pid, number);
}

int runWithDisplay(const XvfbServer& server, const std::string& command) {
  std::string line = "DISPLAY=" + server.name + " " + command + " >/dev/null 2>&1";
  int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool eventually(int milliseconds, const std::function<bool()>& ready) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Tested before the clock, so `ready` runs at least once even with 0 milliseconds.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ScreenColours readScreen(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return ScreenColours{};
  return readScreenArea(display, window, 0, 0, attributes.width, attributes.height);
}

ScreenColours readScreenArea(Display* display, Window window, int x0, int y0, int width,
                             int height) {
  ScreenColours colours;
  XImage* image = XGetImage(display, window, x0, y0, width, height, AllPlanes, ZPixmap);
  if (!image) return colours;
  colours.width = width;
  colours.height = height;
  double lit = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      // Takes pixels as 0xRRGGBB, the usual layout of the 24-bit screen XvfbServer asks for.
      int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      if (!isLit(r, g, b)) continue;
      lit += 1;
      colours.red += r;
      colours.green += g;
      colours.blue += b;
    }
  XDestroyImage(image);
  if (lit > 0) {
    colours.red /= lit;
    colours.green /= lit;
    colours.blue /= lit;
  }
  // Colours are averaged over lit pixels only, but `lit` is a share of the whole area: 1000 lit
  // pixels in 100 by 50 give 0.2.
  colours.lit = lit / (static_cast<double>(colours.width) * colours.height);
  return colours;
}

std::vector<Window> windowsNamed(Display* display, const std::string& name) {
  std::vector<Window> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // Waits until the server has handled this connection's earlier requests, so the tree reflects
  // them.
  XSync(display, False);
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return found;
  for (unsigned int i = 0; i < count; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      if (name == title) found.push_back(children[i]);
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

bool windowAlive(Display* display, Window window) {
  XSync(display, False);
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

Window makeTestWindow(Display* display, int width, int height) {
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0,
                                      0, BlackPixel(display, DefaultScreen(display)));
  XMapWindow(display, window);
  // Once this returns the server has processed the creation and the mapping, so another client can
  // be given the window's id.
  XSync(display, False);
  return window;
}

namespace {

// A copy of the binary in a directory anyone may enter, removed at exit.
struct SharedBinary {
  std::string dir, path;
  SharedBinary() {
    char pattern[] = "/tmp/wisps-bin-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    // mkdtemp makes the directory for its owner alone; other users need to enter it to run the
    // copy.
    chmod(dir.c_str(), 0755);
    std::string copy = dir + "/wisps";
    std::string command = "cp '" WISPS_BINARY "' '" + copy + "' && chmod 755 '" + copy + "'";
    if (std::system(command.c_str()) == 0) path = copy;
  }
  ~SharedBinary() {
    if (!dir.empty() && std::system(("rm -rf '" + dir + "'").c_str()) != 0) std::perror("rm");
  }
};

}  // namespace

std::string wispsBinary() {
  // An installed program (the package's, say) is run where it is.
  if (const char* installed = std::getenv("WISPS_HACK")) return installed;
  // Built on the first call that gets here, then shared until exit. If the copy failed, `path` is
  // empty and so is the result.
  static SharedBinary binary;
  return binary.path;
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::string list =
      readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> pids;
  // Each number ends at a space: "12 34 " gives 12, then 34, and stops at the end. A process that
  // is gone reads as "" and gives an empty list.
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) pids.push_back(static_cast<pid_t>(std::stol(list.substr(at, end - at))));
    at = end + 1;
  }
  return pids;
}
