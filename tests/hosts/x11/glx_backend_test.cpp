// The GLX backend on a private Xvfb: the picture is kept across swaps, both
// where the driver keeps the back buffer and where the backend copies it
// back, and it is the picture the headless backend draws.
#include <gtest/gtest.h>

#include "platform/x11/x11_windows.h"
#include "platform/x11/glx_backend.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "platform/non_windows/saver_window.h"
#include "pictures.h"
#include "test_surface.h"
#include "x_session.h"

#include <cstdint>
#include <vector>

namespace {

const int kWidth = 96, kHeight = 64, kTicks = 60;
const uint64_t kStartMs = 1700000000123ull;

struct Frames {
  std::vector<uint8_t> kept;    // the back buffer, read with OpenGL
  std::vector<uint8_t> shown;   // the window, read with XGetImage, as RGBA bottom-up
};

// Returns RGBA with the bottom row first, the order in which OpenGL reads rows, so both pictures
// of a Frames can be compared byte by byte. XGetImage counts rows from the top, so y = 0 takes row
// 63. The shifts expect 8 bits a channel with red highest. A failed read gives an empty vector,
// which the size check in expectSamePicture catches.
std::vector<uint8_t> windowPixels(Display* display, Window window) {
  std::vector<uint8_t> rgba(kWidth * kHeight * 4, 0);
  XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!image) return {};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      unsigned long pixel = XGetPixel(image, x, kHeight - 1 - y);
      uint8_t* out = &rgba[(y * kWidth + x) * 4];
      out[0] = (pixel >> 16) & 0xff;
      out[1] = (pixel >> 8) & 0xff;
      out[2] = pixel & 0xff;
      out[3] = 0xff;
    }
  XDestroyImage(image);
  return rgba;
}

void runTicks(HWND window) {
  for (int k = 1; k <= kTicks; ++k) {
    // The clock moves before each tick. Creation used kStartMs itself, so ticks begin 20 ms later
    // and the 60th falls at 1200 ms.
    setVirtualClock(kStartMs + 20u * k);
    ASSERT_TRUE(deliverTick(window));
  }
}

Frames drawOnX(XvfbServer& server, bool alwaysRestore) {
  resetProcessState();
  Window parent = makeTestWindow(server.display, kWidth, kHeight);
  X11Request request{SaverMode::Preview, parent, false, false, {}};
  X11Window preview;
  WindowFailure failure;
  std::string why;
  Frames frames;
  if (!openX11Window(server.display, request, &preview, &failure, &why)) {
    ADD_FAILURE() << why;
    return frames;
  }
  GlxSurface surface = glxSurfaceOn(server.display, preview.window, preview.visual);
  surface.restoreAlways = alwaysRestore;
  // The start time and process id are fixed before the window is created, to the same values the
  // headless picture is given; otherwise the pictures could not be expected to match.
  setVirtualClock(kStartMs);
  setProcessIdOverride(4242);
  HWND window = createSaverWindowOn(glxBackend(), &surface, preview.width, preview.height);
  EXPECT_TRUE(saverHasContext(window));
  runTicks(window);
  frames.kept.assign(kWidth * kHeight * 4, 0);
  EXPECT_TRUE(readPresentedFrame(window, frames.kept.data()));
  // Lets the X server finish the requests sent so far before the window is read.
  XSync(server.display, False);
  frames.shown = windowPixels(server.display, preview.window);
  // Taken down from the inside out: the saver window, the X window it draws in, then the parent.
  destroySaverWindow(window);
  closeX11Window(&preview, false);
  XDestroyWindow(server.display, parent);
  return frames;
}


// Alpha is the surface's business (none on screen); compare colour only.
void expectSamePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  size_t differing = 0, lit = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differing;
    if (isLit(a[i], a[i + 1], a[i + 2])) ++lit;
  }
  EXPECT_EQ(differing, 0u) << what;
  // Two black pictures would match too. Of 96 x 64 = 6144 pixels more than 122, about 2 %, must be
  // lit.
  EXPECT_GT(lit, a.size() / 4 / 50) << what << ": the picture should not be black";
}

TEST(GlxBackend, KeepsThePictureAcrossSwapsAsTheHeadlessBackendDoes) {
  XvfbServer server(160, 120);
  ASSERT_TRUE(server.running());
  Frames kept = drawOnX(server, false);
  Frames restored = drawOnX(server, true);
  expectSamePicture(kept.kept, kept.shown, "back buffer against the window");
  expectSamePicture(restored.kept, kept.kept, "restored after each swap against kept");
  expectSamePicture(restored.shown, kept.shown, "shown, restored against kept");
  expectSamePicture(headlessPicture(kWidth, kHeight, kStartMs, 4242, kTicks), kept.kept, "headless against GLX");
}

}  // namespace
