// Test support for KDE Plasma's compositor in a D-Bus session of its own:
// KWin 5 on virtual outputs (kwin_wayland --virtual), its outputs' pictures
// from its ScreenShot2 API; KWin 6, which composits with OpenGL (and so
// offers ScreenShot2 or its screen cast) only on a DRM render node, nested
// in an Xvfb of its own, one X window for each output, its pictures read
// from the X server. Keys, a pointer and a plain window come from the
// project's fake input helper on both.
#pragma once

#include "bus_session.h"
#include "x_session.h"

#include <memory>
#include <string>
#include <vector>

/// KWin's major version (5 or 6), from the installed kwin_wayland; 0 when
/// it does not say.
int kwinVersion();

/// The head of a KWin script's loop over every window (`window`): KWin 6
/// lists them with windowList(), KWin 5 with clientList().
inline const char* const kKWinEveryWindow =
    "for (const window of (workspace.windowList ? workspace.windowList() : workspace.clientList()))";

/// One output's size in pixels.
struct OutputSize {
  int width = 0, height = 0;
};

/// KWin on a bus of its own; its folder (`dir`) also holds bin/, KWin's copy.
struct KWinSession : BusSession {
  std::string busAddress;
  std::string socket = "wayland-wisps-kwin";
  int outputs = 0;
  int width = 0, height = 0;               // the first output's size
  std::vector<OutputSize> sizes;           // every output's, left to right
  // KWin 6's outputs, and KWin 5's when their sizes differ, side by side:
  // KWin's virtual outputs all have one size.
  std::unique_ptr<XvfbServer> xserver;

  /// Starts KWin with `outputs` outputs of `width` x `height`, side by side.
  explicit KWinSession(int outputs = 1, int width = 640, int height = 480);
  /// Starts KWin with outputs of these sizes, side by side, tops aligned.
  explicit KWinSession(const std::vector<OutputSize>& sizes);
  /// Where output `output` starts, in the compositor's coordinates.
  int outputX(int output) const;
  /// Whether KWin has every output at its place and size.
  bool outputsSized() const;
  ~KWinSession();
  bool running() const { return !busAddress.empty(); }
  /// What a client needs to reach this compositor and its bus.
  std::vector<std::string> environment() const;
  /// Runs a command (sh -c) in the session's environment; its exit code.
  int run(const std::string& command) const;
  /// What output `output` (0: the leftmost) shows now, as a PNG at its
  /// pixels; "" when none could be had.
  std::string screenshotFile(int output) const;
  ScreenColours screenshot(int output) const;
  /// Loads and runs a KWin script (JavaScript), as Plasma's own scripts
  /// run; whether KWin took it.
  bool runScript(const std::string& source) const;

  /// Starts Plasma's desktop shell on it, as a Plasma session does, and
  /// waits until its desktop and its panel are up; whether they came.
  /// `environment` is added to what it gets (QML2_IMPORT_PATH, say).
  bool startPlasma(const std::vector<std::string>& environment = {});
  ChildProcess plasma;
  /// The output windows (KWin 6's, or outputs of different sizes) placed
  /// side by side on the X screen at their sizes, once they are all up;
  /// whether they are.
  bool placeOutputWindows();
  bool outputWindowsPlaced = false;
  bool writeXPicture(int output, const std::string& path) const;
  /// Where Plasma's panel is, in the compositor's coordinates.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  } panel;
};

/// The project's fake input helper on the session's seat: "key CODE",
/// "move DX DY", "click", "window APPID W H" and "close" lines, each
/// answered once KWin has had it.
struct KWinInput {
  ChildProcess helper;
  std::string commandPipe;
  int commands = -1;
  int sent = 0;

  explicit KWinInput(const KWinSession& session);
  ~KWinInput();
  bool ready() const { return commands >= 0; }
  /// Sends one line; whether the helper has done it within a few seconds.
  bool send(const std::string& line);
};

/// Evdev key codes the tests type.
enum EvdevKey { kKeyEscape = 1, kKeyQ = 16, kKeyX = 45, kKeySpace = 57 };
