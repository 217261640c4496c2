// The two-monitor X server the monitor and idle tests share: Xvfb 3200x1080
// with RandR monitors of 1920x1080 and 1280x1024 side by side, and checks
// of where the smoke is on the screen.
#pragma once

#include "x11_host_fixture.h"
#include "pictures.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct Area {
  int x, y, width, height;
};

inline const Area kLeft{0, 0, 1920, 1080};
inline const Area kRight{1920, 0, 1280, 1024};
inline const Area kBelowRight{1920, 1024, 1280, 56};  // no monitor shows this strip

inline const char kSetLeft[] = "xrandr --setmonitor A 1920/508x1080/286+0+0 screen";
inline const char kSetRight[] = "xrandr --setmonitor B 1280/339x1024/271+1920+0 none";

// Where the smoke is over an area of the screen: the blue pixels' mean
// position, each weighted by its blue, in root coordinates.
struct SmokeCentre {
  double x = 0, y = 0;
  double lit = 0;  // fraction of the area's pixels that are blue
};

inline SmokeCentre smokeCentre(Display* display, const Area& area) {
  SmokeCentre centre;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                            area.height, AllPlanes, ZPixmap);
  if (!image) return centre;
  double count = 0, weight = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      if (b <= r || b <= g || !isLit(r, g, b)) continue;  // the smoke is blue
      count += 1;
      weight += b;
      centre.x += static_cast<double>(b) * x;
      centre.y += static_cast<double>(b) * y;
    }
  XDestroyImage(image);
  if (weight > 0) {
    centre.x = area.x + centre.x / weight;
    centre.y = area.y + centre.y / weight;
  }
  centre.lit = count / (static_cast<double>(area.width) * area.height);
  return centre;
}

// A picture of an area, to tell whether anything was drawn there.
inline std::vector<unsigned long> pixelsOf(Display* display, const Area& area) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                            area.height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

// What a command prints, run on the test's display.
inline std::string outputOf(const XvfbServer& server, const std::string& command) {
  std::string line = "DISPLAY=" + server.name + " " + command + " 2>&1";
  std::string text;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

inline int parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t end = all.rfind(')');
  if (end == std::string::npos) return -1;
  char state = 0;
  int parent = -1;
  std::sscanf(all.c_str() + end + 1, " %c %d", &state, &parent);
  return state == 'Z' ? -1 : parent;
}

inline bool processRunning(pid_t pid) { return parentOf(pid) > 0; }

// A process's children, as the kernel lists them.
inline std::vector<pid_t> childPids(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> pids;
  for (pid_t child = 0; list >> child;) pids.push_back(child);
  return pids;
}

// Every process `pgrep -x wisps` finds on the machine.
inline std::vector<pid_t> namedWisps() {
  std::vector<pid_t> pids;
  if (FILE* pipe = popen("pgrep -x wisps", "r")) {
    for (int pid = 0; std::fscanf(pipe, "%d", &pid) == 1;) pids.push_back(pid);
    pclose(pipe);
  }
  return pids;
}

class TwoMonitors : public X11HostOn<3200, 1080> {
 protected:
  void SetUp() override {
    X11HostOn::SetUp();
    ASSERT_EQ(runWithDisplay(server, kSetLeft), 0);
    ASSERT_EQ(runWithDisplay(server, kSetRight), 0);
    ASSERT_NE(outputOf(server, "xrandr --listmonitors").find("Monitors: 2"), std::string::npos);
  }

  std::vector<Window> awaitWindows(size_t count) {
    std::vector<Window> windows;
    eventually(kPictureTimeoutMs, [&] {
      windows = windowsNamed(server.display, "Screen Saver");
      return windows.size() == count || (wisps.waitFor(0) && wisps.exited());
    });
    return windows;
  }

  // The saver's window over `area`, or 0.
  Window windowOver(const std::vector<Window>& windows, const Area& area) {
    for (Window window : windows) {
      XWindowAttributes at = geometry(window);
      if (at.x == area.x && at.y == area.y && at.width == area.width && at.height == area.height)
        return window;
    }
    return 0;
  }

  pid_t pidOf(Window window) {
    std::string text = outputOf(server, "xprop -id " + hex(window) + " _NET_WM_PID");
    size_t equals = text.find(" = ");
    return equals == std::string::npos ? -1 : std::atoi(text.c_str() + equals + 3);
  }

  // Smoke near the middle of the area, across, in three looks in a row a
  // quarter of a second apart: the swirls wander around their picture's
  // centre, under a tenth of its width here; a picture centred elsewhere
  // strays into an area now and then, and lands near its middle less often.
  bool smokeCentredOn(const Area& area) {
    SmokeCentre centre;
    int inARow = 0;
    bool seen = eventually(kPictureTimeoutMs, [&] {
      if (inARow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      centre = smokeCentre(server.display, area);
      bool centred = centre.lit > 0.01 &&
                     std::abs(centre.x - (area.x + area.width / 2.0)) < 0.12 * area.width;
      inARow = centred ? inARow + 1 : 0;
      return inARow == 3 || (wisps.waitFor(0), wisps.exited());
    });
    EXPECT_TRUE(seen && !wisps.exited())
        << "smoke over " << area.width << "x" << area.height << "+" << area.x << "+" << area.y
        << ": lit " << centre.lit << ", mean x " << centre.x << ": " << wisps.errors();
    return seen && !wisps.exited();
  }
};
