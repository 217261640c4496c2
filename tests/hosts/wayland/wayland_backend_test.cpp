// The Wayland EGL backend on a headless sway: the picture is kept across
// swaps, where the buffers keep it and where the backend copies it back,
// and with llvmpipe it is the picture the headless backend draws.
#include <gtest/gtest.h>

#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "platform/non_windows/saver_window.h"
#include "platform/wayland/wayland_globals.h"
#include "platform/wayland/egl_wayland_backend.h"
#include "test_surface.h"
#include "wayland_session.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdlib>
#include <vector>

namespace {

const int kWidth = 96, kHeight = 64, kTicks = 60;
const uint64_t kStartMs = 1700000000123ull;

void configured(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  *static_cast<bool*>(data) = true;
}
const xdg_surface_listener kConfigured = {configured};

// One connection for the test's process, held to its end as the host
// holds its own (letting EGL go would unload Mesa's driver).
WaylandGlobals* connection() {
  static WaylandGlobals globals;
  static bool connected = false;
  std::string why;
  if (!connected && !connectWayland(&globals, &why)) ADD_FAILURE() << why;
  connected = true;
  return &globals;
}

// The saver's whole life on a mapped toplevel; its last kept picture.
std::vector<uint8_t> drawOnWayland(bool alwaysRestore) {
  resetProcessState();
  forceWaylandPictureRestore(alwaysRestore);
  WaylandGlobals& globals = *connection();
  std::vector<uint8_t> kept(kWidth * kHeight * 4, 0);
  if (!globals.display) return kept;
  wl_surface* surface = wl_compositor_create_surface(globals.compositor);
  xdg_surface* role = xdg_wm_base_get_xdg_surface(globals.shell, surface);
  bool ready = false;
  xdg_surface_add_listener(role, &kConfigured, &ready);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(role);
  wl_surface_commit(surface);
  while (!ready && wl_display_dispatch(globals.display) >= 0) {
  }
  wl_egl_window* eglWindow = wl_egl_window_create(surface, kWidth, kHeight);
  WaylandSurface saverSurface{globals.display, eglWindow, nullptr, nullptr, {}};
  setVirtualClock(kStartMs);
  setProcessIdOverride(4242);
  HWND window = createSaverWindowOn(waylandBackend(), &saverSurface, kWidth, kHeight);
  EXPECT_TRUE(saverHasContext(window)) << waylandBackend()->lastError();
  for (int k = 1; k <= kTicks; ++k) {
    setVirtualClock(kStartMs + 20u * k);
    EXPECT_TRUE(deliverTick(window));
    wl_display_roundtrip(globals.display);  // buffers come back as in a running host
  }
  EXPECT_TRUE(readPresentedFrame(window, kept.data()));
  destroySaverWindow(window);
  wl_egl_window_destroy(eglWindow);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(role);
  wl_surface_destroy(surface);
  forceWaylandPictureRestore(false);
  return kept;
}


size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return differing;
}

size_t litPixels(const std::vector<uint8_t>& a) {
  size_t lit = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) lit += a[i] + a[i + 1] + a[i + 2] > 12;
  return lit;
}

// The buffers have alpha (as mutter needs on llvmpipe): it must say opaque.
size_t translucentPixels(const std::vector<uint8_t>& a) {
  size_t translucent = 0;
  for (size_t i = 3; i < a.size(); i += 4) translucent += a[i] != 255;
  return translucent;
}

class WaylandBackend : public ::testing::Test {
 protected:
  SwaySession session;
  void SetUp() override {
    ASSERT_TRUE(session.running()) << "sway did not start";
    for (const std::string& setting : session.environment()) {
      size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
  }
};

TEST_F(WaylandBackend, KeepsThePictureAsTheHeadlessBackendDoes) {
  std::vector<uint8_t> kept = drawOnWayland(false);
  std::vector<uint8_t> restored = drawOnWayland(true);
  EXPECT_GT(litPixels(kept), kept.size() / 4 / 50) << "the picture should not be black";
  EXPECT_EQ(differingPixels(restored, kept), 0u) << "copied across each swap against kept";
  EXPECT_EQ(translucentPixels(kept), 0u) << "the compositor is given an opaque picture";
  EXPECT_EQ(translucentPixels(restored), 0u) << "the copy too";
  EXPECT_EQ(differingPixels(headlessPicture(kWidth, kHeight, kStartMs, 4242, kTicks), kept), 0u) << "headless against Wayland: 8-bit colour";
}

// zink on lavapipe rasterises on its own, so it is compared with itself.
TEST_F(WaylandBackend, KeepsThePictureOnZinkWhoseBuffersAreNotKept) {
  setenv("MESA_LOADER_DRIVER_OVERRIDE", "zink", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  std::vector<uint8_t> kept = drawOnWayland(false);
  std::vector<uint8_t> restored = drawOnWayland(true);
  EXPECT_GT(litPixels(kept), kept.size() / 4 / 50) << "the picture should not be black";
  EXPECT_EQ(differingPixels(restored, kept), 0u);
}

}  // namespace
