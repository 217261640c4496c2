// `wisps --wayland -s` under GNOME's own compositor (gnome/mutter_session.h:
// a headless mutter, a keyboard and pictures from its RemoteDesktop API),
// and what passed between wisps and mutter read from wisps' WAYLAND_DEBUG
// log.
#include <gtest/gtest.h>

#include "mutter_session.h"
#include "pictures.h"         // readPng
#include "wayland_session.h"  // plainProtocolLog

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace gnome;

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;

/// What wisps' WAYLAND_DEBUG log says of its full-screen toplevel.
struct SaverTrace {
  std::vector<std::pair<int, int>> configures;    // xdg_toplevel.configure sizes, in order
  std::vector<std::pair<int, int>> acknowledged;  // the toplevel size each ack_configure took
  std::vector<std::pair<int, int>> buffers;       // sizes of the buffers it made
  int commits = 0;                                // of the toplevel's surface, after the first ack
  bool keyboardFocus = false;                     // wl_keyboard.enter without a leave since
  std::string complaints;                         // what else it wrote on stderr
};

// `WAYLAND_DEBUG=1` lines: "[ 123.456]  -> wl_surface@7.commit()" for a
// request, without the arrow for an event (in libwayland 1.21's wording).
SaverTrace readTrace(const std::string& log) {
  SaverTrace trace;
  std::string surface;  // "wl_surface@N" of the toplevel
  std::istringstream lines(plainProtocolLog(log));
  std::string line;
  auto after = [&](const char* text) -> const char* {
    size_t at = line.find(text);
    return at == std::string::npos ? nullptr : line.c_str() + at + std::strlen(text);
  };
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '[') {
      trace.complaints += line + "\n";
      continue;
    }
    int width = 0, height = 0;
    unsigned id = 0;
    if (const char* rest = after(".get_xdg_surface(new id xdg_surface@")) {
      if (std::sscanf(rest, "%*u, wl_surface@%u", &id) == 1)
        surface = "wl_surface@" + std::to_string(id);
    } else if (line.find("xdg_toplevel@") != std::string::npos && after(".configure(")) {
      if (std::sscanf(after(".configure("), "%d, %d", &width, &height) == 2)
        trace.configures.emplace_back(width, height);
    } else if (after(".ack_configure(")) {
      trace.acknowledged.push_back(trace.configures.empty() ? std::make_pair(-1, -1)
                                                            : trace.configures.back());
    } else if (const char* rest = after(".create_buffer(new id wl_buffer@")) {
      // wl_shm_pool: (id, offset, width, height, stride, format)
      if (std::sscanf(rest, "%*u, %*d, %d, %d", &width, &height) == 2)
        trace.buffers.emplace_back(width, height);
    } else if (const char* rest = after(".create_immed(new id wl_buffer@")) {
      // linux-dmabuf: (id, width, height, format, flags)
      if (std::sscanf(rest, "%*u, %d, %d", &width, &height) == 2)
        trace.buffers.emplace_back(width, height);
    } else if (!surface.empty() && after((" -> " + surface + ".commit()").c_str())) {
      if (!trace.acknowledged.empty()) ++trace.commits;
    } else if (line.find("wl_keyboard@") != std::string::npos) {
      if (after(".enter(")) trace.keyboardFocus = true;
      if (after(".leave(")) trace.keyboardFocus = false;
    }
  }
  return trace;
}

std::string sizes(const std::vector<std::pair<int, int>>& list) {
  std::string text;
  for (const auto& size : list)
    text += " " + std::to_string(size.first) + "x" + std::to_string(size.second);
  return text.empty() ? " none" : text;
}

TEST(Gnome, FullScreenTakesTheMonitorsSizeDrawsAndAKeyEndsIt) {
  if (!installed("mutter"))
    GTEST_SKIP() << "mutter is not installed (scripts/install-deps test installs it)";
  MutterSession session;
  ASSERT_TRUE(session.running()) << "the session (mutter, PipeWire) did not start: "
                                 << session.group.errors();
  RemoteDesktop input(session);
  ASSERT_TRUE(input.ready()) << "no RemoteDesktop session: " << input.helper.errors();
  // The seat gets its keyboard with the session's first key, a moment
  // later; before any client is there, this one goes to nobody.
  ASSERT_TRUE(input.send("key 42")) << input.helper.errors();  // left Shift

  ChildProcess wisps;
  ASSERT_TRUE(
      wisps.start({WISPS_BINARY, "--wayland", "-s"},
                  {"XDG_RUNTIME_DIR=" + session.runtimeDir(),
                   std::string("WAYLAND_DISPLAY=") + kSocket, "DISPLAY=", "WAYLAND_DEBUG=1"}));
  SaverTrace trace;
  bool drawing = eventually(kStartTimeoutMs, [&] {
    trace = readTrace(wisps.errors());
    return (trace.commits >= 3 && trace.keyboardFocus) || wisps.waitFor(0);
  });
  ASSERT_TRUE(drawing && !wisps.exited())
      << "exit " << wisps.exitCode() << ", configures" << sizes(trace.configures) << ", commits "
      << trace.commits << ", keyboard " << trace.keyboardFocus << "\n"
      << trace.complaints;

  // Full screen on the one monitor: its size, configured, acknowledged and drawn at.
  const std::pair<int, int> monitor(kMonitorWidth, kMonitorHeight);
  auto allMonitorSized = [&](const std::vector<std::pair<int, int>>& list) {
    return !list.empty() &&
           std::count(list.begin(), list.end(), monitor) == static_cast<long>(list.size());
  };
  EXPECT_TRUE(allMonitorSized(trace.acknowledged))
      << "acknowledged" << sizes(trace.acknowledged) << " of configures" << sizes(trace.configures);
  EXPECT_TRUE(allMonitorSized(trace.buffers)) << "buffers" << sizes(trace.buffers);

  // Frames keep coming, the monitor shows smoke, and neither the warm-up
  // key nor the keyboard arriving ended it.
  int before = trace.commits;
  EXPECT_TRUE(eventually(5000, [&] { return readTrace(wisps.errors()).commits >= before + 10; }))
      << "commits stayed near " << before;
  std::string shot = session.dir + "/shot.png";
  ScreenColours colours;
  EXPECT_TRUE(eventually(kPictureTimeoutMs,
                         [&] {
                           colours =
                               input.send("shot " + shot, 15000) ? readPng(shot) : ScreenColours{};
                           // mutter's own desktop is one flat bluish colour, lit all over.
                           return (blueDominant(colours) && colours.lit > 0.05 && colours.lit < 0.9) ||
                                  wisps.waitFor(0);
                         }) &&
              !wisps.exited())
      << "the monitor shows " << colours.width << "x" << colours.height << ", " << colours.lit
      << " lit, mean colour " << colours.red << " " << colours.green << " " << colours.blue << "\n"
      << input.helper.errors();
  EXPECT_EQ(colours.width, kMonitorWidth);
  EXPECT_EQ(colours.height, kMonitorHeight);
  ASSERT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << " before a key";

  ASSERT_TRUE(input.send("keysym 0x78")) << input.helper.errors();  // x
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "a key did not end it";
  EXPECT_EQ(wisps.exitCode(), 0);
  EXPECT_EQ(readTrace(wisps.errors()).complaints, "");
}

}  // namespace
