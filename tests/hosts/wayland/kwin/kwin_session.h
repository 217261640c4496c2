// Test support for KDE Plasma's compositor: a virtual KWin (kwin_wayland
// --virtual) in a D-Bus session of its own, pictures of its outputs from its
// ScreenShot2 API, and keys, a pointer and a plain window from the
// project's fake input helper.
#pragma once

#include "bus_session.h"
#include "x_session.h"

#include <string>
#include <vector>

/// KWin on a bus of its own; its folder (`dir`) also holds bin/, KWin's copy.
struct KWinSession : BusSession {
  std::string busAddress;
  std::string socket = "wayland-wisps-kwin";

  /// Starts KWin with `outputs` virtual outputs of `width` x `height`, side
  /// by side, named Virtual-0, Virtual-1, ...
  explicit KWinSession(int outputs = 1, int width = 640, int height = 480);
  ~KWinSession();
  bool running() const { return !busAddress.empty(); }
  /// What a client needs to reach this compositor and its bus.
  std::vector<std::string> environment() const;
  /// Runs a command (sh -c) in the session's environment; its exit code.
  int run(const std::string& command) const;
  /// What an output shows now, as a PNG at its pixels; "" when KWin gave none.
  std::string screenshotFile(const std::string& output) const;
  ScreenColours screenshot(const std::string& output) const;
  /// Loads and runs a KWin script (JavaScript), as Plasma's own scripts
  /// run; whether KWin took it.
  bool runScript(const std::string& source) const;

  /// Starts Plasma's desktop shell on it, as a Plasma session does, and
  /// waits until its desktop and its panel are up; whether they came.
  bool startPlasma();
  ChildProcess plasma;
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
