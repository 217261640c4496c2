// Whether a window KWin describes covers an output: its state, its
// desktops against those shown, and where its middle is.
#include <gtest/gtest.h>

#include "platform/wayland/kwin_windows.h"

namespace {

// org_kde_plasma_window_management.state, as KWin sends it.
const uint32_t kMinimized = 1u << 1, kMaximized = 1u << 2, kFullScreen = 1u << 3, kEverywhere = 1u << 6;
// Two 640x480 outputs side by side; the window on the left one, less a
// 40-pixel panel at the bottom.
const OutputArea kLeft = {0, 0, 640, 480}, kRight = {640, 0, 640, 480};
ManagedWindow on(uint32_t state, int x, std::vector<std::string> desktops = {}) {
  return ManagedWindow{state, x, 0, 640, 440, desktops};
}

TEST(KWinWindows, AMaximizedOrFullScreenWindowCoversTheOutputItsMiddleIsOn) {
  const struct {
    const char* what;
    ManagedWindow window;
    std::vector<std::string> shown;
    bool left, right;
  } cases[] = {
      {"maximized", on(kMaximized, 0), {}, true, false},
      {"full screen, on the right", on(kFullScreen, 640), {}, false, true},
      {"a plain window", on(0, 0), {}, false, false},
      {"maximized and minimized", on(kMaximized | kMinimized, 0), {}, false, false},
      {"no place told yet", ManagedWindow{kMaximized, 0, 0, 0, 0, {}}, {}, false, false},
      {"across both, its middle on the right", on(kFullScreen, 400), {}, false, true},
      {"on the desktop shown", on(kMaximized, 0, {"a"}), {"a"}, true, false},
      {"on another desktop", on(kMaximized, 0, {"b"}), {"a"}, false, false},
      {"on two, one of them shown", on(kMaximized, 0, {"b", "a"}), {"a"}, true, false},
      {"on every desktop", on(kMaximized | kEverywhere, 0, {"b"}), {"a"}, true, false},
      {"no desktops told of", on(kMaximized, 0, {"b"}), {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(windowCovers(c.window, c.shown, kLeft), c.left);
    EXPECT_EQ(windowCovers(c.window, c.shown, kRight), c.right);
  }
}

}  // namespace
