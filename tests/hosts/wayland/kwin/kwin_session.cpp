// The KWin session (virtual or nested in an Xvfb), its screenshots and the
// fake input helper's pipe.
#include "kwin_session.h"

#include "wayland_session.h"  // readPng

#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the session starts ends after this long even if the test itself is
// killed first, as by ctest's time-out.
const char* kLifetimeSeconds = "300";
const int kStartTimeoutMs = 20000;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

int kwinVersion() {
  static int version = -1;
  if (version >= 0) return version;
  version = 0;
  // "kwin_wayland 5.27.5" or "kwin 6.3.6"
  FILE* out = popen("kwin_wayland --version 2>/dev/null", "r");
  if (!out) return version;
  char name[64];
  if (std::fscanf(out, "%63s %d", name, &version) != 2) version = 0;
  pclose(out);
  return version;
}

KWinSession::KWinSession(int outputCount, int outputWidth, int outputHeight)
    : KWinSession(std::vector<OutputSize>(outputCount, OutputSize{outputWidth, outputHeight})) {}

KWinSession::KWinSession(const std::vector<OutputSize>& outputSizes)
    : outputs(static_cast<int>(outputSizes.size())),
      width(outputSizes.empty() ? 0 : outputSizes[0].width),
      height(outputSizes.empty() ? 0 : outputSizes[0].height),
      sizes(outputSizes) {
  if (sizes.empty()) return;
  if (!makeFolder("wisps-kwin") || mkdir((dir + "/bin").c_str(), 0700) != 0) return;
  // The installed binary has a file capability (to raise its own limits),
  // which a container refuses to exec. A plain copy runs; it keeps the name
  // kwin_wayland, by which KWin finds its built-in Qt platform plugin.
  std::string kwin = dir + "/bin/kwin_wayland";
  if (std::system(("cp /usr/bin/kwin_wayland " + quoted(kwin)).c_str()) != 0) return;
  // KWin hands its fake input only to a program whose menu entry asks for
  // it, as on a real desktop; the test helper gets one.
  std::string entries = dir + "/home/.local/share/applications";
  if (std::system(("mkdir -p " + quoted(entries)).c_str()) != 0) return;
  {
    std::ofstream entry(entries + "/wisps-kwin-input-helper.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Wisps test input\nNoDisplay=true\n"
          << "Exec=" << KWIN_INPUT_HELPER << "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
  }
  // A clean environment: a HOME and runtime folder of its own, so KWin's
  // shipped defaults; screenshots without asking; no lock screen, no
  // global shortcuts to a desktop that is not there.
  std::vector<std::string> settings = {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "QT_QPA_PLATFORM="};
  std::string size = " --output-count " + std::to_string(outputs) + " --width " + std::to_string(width) +
                     " --height " + std::to_string(height);
  std::string backend = " --virtual" + size;
  int screenHeight = 0;
  bool sameSizes = true;
  for (const OutputSize& output : sizes) {
    screenHeight = std::max(screenHeight, output.height);
    sameSizes = sameSizes && output.width == width && output.height == height;
  }
  // KWin's windowed backend follows its output windows' sizes: each starts
  // at the first output's size, and placeOutputWindows gives it its own.
  // NOTE: KWin 5 composits there with QPainter (Xvfb's EGL cannot bind
  // pixmaps), and has no ScreenShot2 then: the pictures come from the X
  // server, as KWin 6's.
  const bool nested = kwinVersion() >= 6 || !sameSizes;
  if (nested) {
    xserver = std::make_unique<XvfbServer>(outputX(outputs), screenHeight);
    if (!xserver->running()) return;
    backend = " --x11-display " + xserver->name + size;
    // KDE Frameworks 6 list the menu entries (and so find the ones that
    // ask KWin for its restricted interfaces) only through a menu file,
    // which on Debian 13 is Plasma's: its session names it so.
    if (kwinVersion() >= 6) settings.push_back("XDG_MENU_PREFIX=plasma-");
  }
  start(kLifetimeSeconds, settings,
        "exec " + quoted(kwin) + backend + " --socket " + socket +
            " --no-lockscreen --no-global-shortcuts --no-kactivities");
  // Running once the socket is there and its first output's picture can
  // be had: from ScreenShot2, or once KWin's X windows are up, placed side
  // by side.
  eventually(kStartTimeoutMs, [&] {
    std::string address = writtenAddress();
    if (group.waitFor(0)) return true;
    if (address.empty() || access((runtimeDir() + "/" + socket).c_str(), F_OK) != 0) return false;
    if (nested && !placeOutputWindows()) return false;
    busAddress = address;
    if (!screenshotFile(0).empty() && (sameSizes || outputsSized())) return true;
    busAddress.clear();
    return false;
  });
}

bool KWinSession::outputsSized() const {
  // KWin's own account of its outputs: "Geometry: X,Y,WxH" for each.
  std::string answer = dir + "/support.out";
  if (run("gdbus call --session --dest org.kde.KWin --object-path /KWin --method "
          "org.kde.KWin.supportInformation > " + quoted(answer) + " 2>/dev/null") != 0)
    return false;
  std::string text = readFile(answer);
  for (int output = 0; output < outputs; ++output) {
    std::string geometry = "Geometry: " + std::to_string(outputX(output)) + ",0," +
                           std::to_string(sizes[output].width) + "x" + std::to_string(sizes[output].height);
    if (text.find(geometry) == std::string::npos) return false;
  }
  return true;
}

int KWinSession::outputX(int output) const {
  int x = 0;
  for (int i = 0; i < output && i < outputs; ++i) x += sizes[i].width;
  return x;
}

bool KWinSession::placeOutputWindows() {
  if (outputWindowsPlaced) return true;
  Display* display = xserver->display;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  // One window for each output, made in the outputs' order.
  std::vector<Window> windows;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.width == width && attributes.height == height)
      windows.push_back(children[i]);
  }
  if (children) XFree(children);
  if (static_cast<int>(windows.size()) != outputs) return false;
  std::sort(windows.begin(), windows.end());
  for (size_t i = 0; i < windows.size(); ++i) {
    int output = static_cast<int>(i);
    XMoveResizeWindow(display, windows[i], outputX(output), 0, sizes[i].width, sizes[i].height);
  }
  XSync(display, False);
  return outputWindowsPlaced = true;
}

// The bus and KWin go after Plasma, as BusSession ends.
KWinSession::~KWinSession() {
  if (plasma.pid > 0 && !plasma.exited()) {
    plasma.signal(SIGTERM);
    if (!plasma.waitFor(5000)) plasma.signal(SIGKILL);
    plasma.waitFor(1000);
  }
}

std::vector<std::string> KWinSession::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir(), "WAYLAND_DISPLAY=" + socket,
          "DBUS_SESSION_BUS_ADDRESS=" + busAddress};
}

int KWinSession::run(const std::string& command) const {
  std::string prefix = "unset DISPLAY; export";
  for (const std::string& setting : environment()) prefix += " " + quoted(setting);
  int raw = std::system((prefix + "; " + command).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string KWinSession::screenshotFile(int output) const {
  std::string path = dir + "/shot.png";
  std::remove(path.c_str());
  if (output < 0 || output >= outputs) return "";
  if (xserver) return writeXPicture(output, path) ? path : "";
  std::string name = "Virtual-" + std::to_string(output);
  return run("/usr/bin/python3 " + quoted(KWIN_SCREENSHOT_HELPER) + " " + quoted(name) + " " +
             quoted(path) + " 2>/dev/null") == 0
             ? path
             : "";
}

bool KWinSession::writeXPicture(int output, const std::string& path) const {
  Display* display = xserver->display;
  const int width = sizes[output].width, height = sizes[output].height;
  XImage* image = XGetImage(display, DefaultRootWindow(display), outputX(output), 0, width, height, AllPlanes,
                            ZPixmap);
  if (!image) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = (pixel >> 16) & 0xff, p[1] = (pixel >> 8) & 0xff, p[2] = pixel & 0xff;
    }
  XDestroyImage(image);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

ScreenColours KWinSession::screenshot(int output) const {
  std::string path = screenshotFile(output);
  return path.empty() ? ScreenColours{} : readPng(path);
}

bool KWinSession::runScript(const std::string& source) const {
  static int scripts = 0;
  std::string name = "wisps-test-" + std::to_string(++scripts), path = dir + "/" + name + ".js";
  {
    std::ofstream out(path);
    out << source;
  }
  std::string answer = dir + "/script.out";
  int id = -1;
  if (run("gdbus call --session --dest org.kde.KWin --object-path /Scripting --method "
          "org.kde.kwin.Scripting.loadScript " + quoted(path) + " " + name + " > " + quoted(answer) +
          " 2>&1") != 0 ||
      std::sscanf(readFile(answer).c_str(), "(%d,)", &id) != 1 || id < 0) {
    std::fprintf(stderr, "KWin did not load the script: %s", readFile(answer).c_str());
    return false;
  }
  // start() runs the scripts loaded and not yet running.
  return run("gdbus call --session --dest org.kde.KWin --object-path /Scripting --method "
             "org.kde.kwin.Scripting.start >/dev/null 2>&1") == 0;
}

bool KWinSession::startPlasma(const std::vector<std::string>& environment) {
  // A clean environment, as KWin's: the session's HOME, so Plasma starts
  // with its shipped layout; Qt is asked for Wayland as Plasma's own
  // Wayland session asks.
  // What the bus starts for it reaches KWin too, as Plasma's own start
  // tells the bus.
  if (run("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
          "--method org.freedesktop.DBus.UpdateActivationEnvironment \"{'WAYLAND_DISPLAY': '" +
          socket + "', 'QT_QPA_PLATFORM': 'wayland'}\" >/dev/null") != 0)
    return false;
  std::vector<std::string> command = {"timeout", "-k", "5", kLifetimeSeconds, "env", "-i", "PATH=/usr/bin:/bin",
                                      "HOME=" + dir + "/home", "XDG_RUNTIME_DIR=" + runtimeDir(),
                                      "WAYLAND_DISPLAY=" + socket, "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                      "QT_QPA_PLATFORM=wayland"};
  command.insert(command.end(), environment.begin(), environment.end());
  command.push_back("plasmashell");
  if (!plasma.start(command, {})) return false;
  // KWin lists its windows to its own log: Plasma's desktop is a desktop
  // window on each output, its panel a dock.
  return eventually(60000, [&] {
    if (plasma.waitFor(0)) return true;
    if (!runScript(std::string(kKWinEveryWindow) + "\n"
                   "  if (window.dock) print('wisps-test dock', window.x, window.y, window.width,"
                   " window.height);\n"
                   "  else if (window.desktopWindow) print('wisps-test desktop');\n"))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string log = group.errors();
    size_t dock = log.rfind("wisps-test dock ");
    if (dock == std::string::npos || log.find("wisps-test desktop") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return false;
    }
    return std::sscanf(log.c_str() + dock, "wisps-test dock %d %d %d %d", &panel.x, &panel.y,
                       &panel.width, &panel.height) == 4;
  }) && !plasma.exited() && panel.width > 0;
}

KWinInput::KWinInput(const KWinSession& session) {
  // A pipe of its own: a test may want a window from each of two helpers.
  static int helpers = 0;
  commandPipe = session.dir + "/input-commands-" + std::to_string(++helpers);
  if (mkfifo(commandPipe.c_str(), 0600) != 0) return;
  if (!helper.start({KWIN_INPUT_HELPER, commandPipe}, session.environment())) return;
  // Opening blocks until the helper opens its end; it does once bound.
  eventually(kStartTimeoutMs, [&] {
    commands = open(commandPipe.c_str(), O_WRONLY | O_NONBLOCK);
    return commands >= 0 || helper.waitFor(0);
  });
  if (commands >= 0) fcntl(commands, F_SETFL, 0);
}

KWinInput::~KWinInput() {
  if (commands >= 0) close(commands);  // the end of its input ends it
  if (helper.pid > 0 && !helper.waitFor(2000)) helper.signal(SIGKILL);
  helper.waitFor(1000);
  if (!commandPipe.empty()) unlink(commandPipe.c_str());
}

bool KWinInput::send(const std::string& line) {
  std::string text = line + "\n";
  if (commands < 0 || write(commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return false;
  ++sent;
  auto done = [&] {
    std::string out = helper.output();
    int count = 0;
    for (size_t at = out.find("done\n"); at != std::string::npos; at = out.find("done\n", at + 1))
      ++count;
    return count;
  };
  return eventually(5000, [&] { return done() >= sent || helper.waitFor(0); }) && done() >= sent;
}
