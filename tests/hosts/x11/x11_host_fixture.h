// The X11 host tests' fixture: a private Xvfb, the wisps child, and the
// checks they share (a window appears, smoke is shown, a clean exit).
#pragma once

// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "x_session.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

inline const int kPictureTimeoutMs = 30000;  // a most, for loaded machines
inline const int kExitTimeoutMs = 5000;

inline std::string hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
  return text;
}

/// A private Xvfb of the given size and the wisps child.
template <int Width, int Height>
class X11HostOn : public ::testing::Test {
 protected:
  XvfbServer server{Width, Height};
  ChildProcess wisps;

  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  void start(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), WISPS_BINARY);
    environment.push_back("DISPLAY=" + server.name);
    ASSERT_TRUE(wisps.start(args, environment));
  }

  Window root() const { return DefaultRootWindow(server.display); }

  /// Whether another client holds the keyboard (a saver's grab).
  bool keyboardHeld() const {
    int got = XGrabKeyboard(server.display, root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (got == GrabSuccess) XUngrabKeyboard(server.display, CurrentTime);
    XSync(server.display, False);
    return got == AlreadyGrabbed;
  }

  XWindowAttributes geometry(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(server.display, window, &attributes);
    return attributes;
  }

  Window awaitWindow(const std::string& title) {
    Window found = 0;
    eventually(kPictureTimeoutMs, [&] {
      std::vector<Window> windows = windowsNamed(server.display, title);
      if (!windows.empty()) found = windows[0];
      return found != 0 || (wisps.waitFor(0) && wisps.exited());
    });
    return found;
  }

  bool showsSmoke(Window window) {
    return eventually(kPictureTimeoutMs, [&] {
      return blueDominant(readScreen(server.display, window)) || (wisps.waitFor(0), wisps.exited());
    }) && !wisps.exited();
  }

  void expectCleanExit() {
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
  }

  void expectStillRunning(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    EXPECT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << ": " << wisps.errors();
  }

  void xdotool(const std::string& arguments) {
    ASSERT_EQ(runWithDisplay(server, "xdotool " + arguments), 0) << "xdotool " << arguments;
    XSync(server.display, False);
  }
};

class X11Host : public X11HostOn<320, 240> {};
