// Test support for the X11 host: a private Xvfb server, child processes
// with their output kept, xdotool, and screen contents read with XGetImage.
#pragma once

#include "pictures.h"

#include <X11/Xlib.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

/// An Xvfb of its own: the display number comes from -displayfd, so tests
/// never share a server.
struct XvfbServer {
  pid_t pid = -1;
  std::string name;  // ":N"
  Display* display = nullptr;  // the test's own connection

  explicit XvfbServer(int width = 320, int height = 240);
  ~XvfbServer();
  bool running() const { return display != nullptr; }
};

/// A child process with stdout and stderr in files.
struct ChildProcess {
  pid_t pid = -1;
  int status = -1;  // wait status once it has ended
  std::string outPath, errPath;

  ~ChildProcess();
  /// Starts argv[0] with `environment` added to this process's.
  /// Runs as `runAs` (user and group) when that is not 0.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             uid_t runAs = 0, gid_t runAsGroup = 0);
  /// Whether it ended within the time; `status` then holds how.
  bool waitFor(int milliseconds);
  bool exited() const;
  int exitCode() const;  // -1000 - signal number when killed by a signal
  std::string output() const;  // what it wrote to stdout
  std::string errors() const;
  void signal(int number);
};

/// The processes `pid` started, from /proc.
std::vector<pid_t> childrenOf(pid_t pid);
/// The processes running this program file, found by /proc (those another
/// program started are not the test's children).
std::vector<pid_t> processesRunning(const std::string& binary);

/// A whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);

/// Runs a command (sh -c) with DISPLAY set; its exit code.
int runWithDisplay(const XvfbServer& server, const std::string& command);

/// Retries `ready` every 50 ms until it holds or the time is up.
bool eventually(int milliseconds, const std::function<bool()>& ready);

/// The colours of a window's picture on the screen.
ScreenColours readScreen(Display* display, Window window);
/// The same over a rectangle of the window (X coordinates: y down).
ScreenColours readScreenArea(Display* display, Window window, int x, int y, int width, int height);

/// Top-level and direct children of the root, with their names.
std::vector<Window> windowsNamed(Display* display, const std::string& name);
bool windowAlive(Display* display, Window window);
/// A plain mapped window for the saver to draw into or preview inside.
Window makeTestWindow(Display* display, int width, int height);
/// The wisps binary, copied where any user can run it (for xscreensaver),
/// or the installed program that WISPS_HACK names.
std::string wispsBinary();

/// A server stopped with SIGSTOP, as a hung one is, for as long as this
/// lives; it runs again (SIGCONT) when this goes, whatever the test found.
struct StalledProcess {
  pid_t pid;
  explicit StalledProcess(pid_t stalled) : pid(stalled) { ::kill(pid, SIGSTOP); }
  ~StalledProcess() { ::kill(pid, SIGCONT); }
  StalledProcess(const StalledProcess&) = delete;
  StalledProcess& operator=(const StalledProcess&) = delete;
};
