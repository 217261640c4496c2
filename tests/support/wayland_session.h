// Test support for the Wayland host: a headless sway of its own (run as an
// unprivileged user, as sway insists), screenshots of its outputs with grim,
// keys with wtype, and a pointer from the project's own helper. sway runs
// bare (a config with outputs only) or as shipped (/etc/sway/config).
#pragma once

#include "x_session.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// sway as its package ships it: /etc/sway/config, so swaybg draws sway's
/// own picture and swaybar runs. The copy differs only by a size line for
/// each headless output and `extraLines` at its end; `pathFirst` goes
/// before PATH (where a config's `exec wisps` finds it).
struct ShippedSway {
  std::vector<std::string> extraLines;
  std::string pathFirst;
};

struct SwaySession {
  ChildProcess sway;
  std::string runtimeDir;  // XDG_RUNTIME_DIR, owned by the compositor's user
  std::string socket;      // WAYLAND_DISPLAY
  std::string ipcSocket;   // SWAYSOCK

  /// Starts sway with `outputs` headless outputs of 640x480, each with
  /// `outputSettings` (such as "scale 2") if given; with `protocolLog`, its
  /// WAYLAND_DEBUG log goes to sway.errors().
  explicit SwaySession(int outputs = 1, const std::string& outputSettings = "",
                       bool protocolLog = false);
  /// Starts sway with its shipped configuration and `outputs` 640x480 outputs.
  explicit SwaySession(const ShippedSway& shipped, int outputs = 1);
  /// A sway nested in `host` (its wayland backend): `outputs` outputs
  /// WL-1... of 640x480 side by side, each a window of host's, so an output
  /// can be unplugged (its window closed) and another plugged (WL-3, ...).
  /// The host has two outputs, WL-1's window on the first and the others'
  /// on the second.
  SwaySession(const SwaySession& host, int outputs);
  ~SwaySession();
  bool running() const { return !ipcSocket.empty(); }
  /// What a client needs to reach this compositor.
  std::vector<std::string> environment() const;
  /// Runs a command (sh -c) in the compositor's environment; its exit code.
  int run(const std::string& command) const;
  /// swaymsg's answer to a message.
  std::string message(const std::string& arguments) const;
  /// The minor number of sway's version (7 for 1.7), or -1.
  int minorVersion() const;
  /// The picture on one output now.
  ScreenColours screenshot(const std::string& output) const;
  /// Whether smoke (pictures.h's smokeSeen) is on one output now.
  bool smokeOn(const std::string& output) const { return smokeSeen(screenshot(output)); }
  /// The same over a rectangle of it (output pixels, y down).
  ScreenColours screenshotArea(const std::string& output, int x, int y, int width,
                               int height) const;
  /// The same as a PNG file at the output's pixels; "" when grim failed.
  std::string screenshotFile(const std::string& output) const;
  /// Nested: `output`'s window in the host closed, as a monitor unplugged.
  void unplug(const std::string& output) const;

  const SwaySession* host = nullptr;  // the session this one is nested in

 private:
  void start(const std::string& configText, const std::vector<std::string>& backend,
             const std::string& pathFirst);
};

/// CPU time (user and system, every thread) a process has used, in seconds.
double cpuSeconds(pid_t pid);

/// One line of a client's WAYLAND_DEBUG log: when (libwayland's clock, in
/// milliseconds, see protocolClockMs) and what.
struct ProtocolLine {
  uint32_t ms;
  std::string text;
};
std::vector<ProtocolLine> protocolLog(const std::string& log);

/// The log's lines put back together where processes sharing it wrote
/// into each other's (libwayland 1.23 writes a line in pieces).
std::vector<std::string> wholeProtocolLines(const std::string& log);

/// A WAYLAND_DEBUG log in one wording whichever libwayland wrote it:
/// libwayland 1.23 names objects "wl_surface#7" and says each line's queue
/// ("{Default Queue}"), 1.21 writes "wl_surface@7" and no queue; this gives
/// the 1.21 wording, which the tests read.
std::string plainProtocolLog(const std::string& log);
/// What one client's WAYLAND_DEBUG log says of its surface (one surface
/// with one role): the sizes of the buffers it made, and the first commit
/// that made the surface larger than the configure it had acknowledged
/// ("" when none did).
struct SurfaceSizes {
  std::vector<std::pair<int, int>> buffers;
  std::vector<std::pair<int, int>> configures;  // those acknowledged, 0x0 ones too
  std::string oversized;
  int commits = 0;
};
SurfaceSizes surfaceSizes(const std::string& log);
/// libwayland's WAYLAND_DEBUG clock now: real-time microseconds kept to 32
/// bits, in milliseconds (it wraps every 71 minutes; compare differences).
uint32_t protocolClockMs();
/// Milliseconds from `from` to `to` on that clock, across a wrap.
int protocolMsBetween(uint32_t from, uint32_t to);
/// The frames (a buffer attached, then committed) a client's log shows
/// from `since` on; `first` (if given) gets when the first came.
int framesSince(const std::string& log, uint32_t since, uint32_t* first);
/// A process and its children (the wallpaper's watcher and its outputs').
std::vector<pid_t> familyOf(pid_t pid);
/// The CPU seconds those processes use together over `milliseconds`.
double familyCpuOver(const std::vector<pid_t>& pids, int milliseconds);

/// The project's pointer helper: a virtual pointer on the session's seat,
/// kept alive while it runs, moved by "move DX DY" and "place X Y W H"
/// (absolute, in a W by H layout) and "click" lines; a
/// "window APPID" line maps a plain toplevel with that app id.
struct PointerHelper {
  ChildProcess helper;
  std::string commandPipe;
  int commands = -1;

  explicit PointerHelper(const SwaySession& session);
  ~PointerHelper();
  bool ready() const { return commands >= 0; }
  void send(const std::string& line);
};
