// The sway session, its screenshots and the pointer helper's pipe.
#include "wayland_session.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Must match the ids given to setpriv below, or sway could not write to the directory handed to
// it.
const uid_t kCompositorUser = 65534;  // nobody: sway refuses to run as root

// mkdtemp fills in the X's in place, so the pattern is a writable array; an empty result means
// failure.
std::string scratchDir() {
  char pattern[] = "/tmp/wisps-sway-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "";
}

// The socket's name carries sway's process id, so it is searched for rather than built. Empty
// until one exists.
std::string firstIpcSocket(const std::string& dir) {
  std::string found;
  FILE* list = popen(("ls " + dir + " 2>/dev/null | grep '^sway-ipc' | head -1").c_str(), "r");
  if (!list) return "";
  char line[256] = {0};
  if (std::fgets(line, sizeof line, list)) found = line;
  pclose(list);
  while (!found.empty() && (found.back() == '\n')) found.pop_back();
  return found.empty() ? "" : dir + "/" + found;
}

}  // namespace

// On an early return sway is never started, but a runtimeDir already made is kept for the
// destructor to remove.
SwaySession::SwaySession(int outputs) {
  runtimeDir = scratchDir();
  if (runtimeDir.empty() || chown(runtimeDir.c_str(), kCompositorUser, kCompositorUser) != 0 ||
      chmod(runtimeDir.c_str(), 0700) != 0)
    return;
  std::string config = runtimeDir + "/sway.conf";
  {
    // The inner block closes the stream, so the whole config is on disk before sway reads it.
    std::ofstream out(config);
    // Outputs sit side by side: the first at x = 0, the second at 640.
    for (int i = 1; i <= outputs; ++i)
      out << "output HEADLESS-" << i << " resolution 640x480 position " << (i - 1) * 640 << " 0\n";
    out << "focus_follows_mouse no\n";
  }
  if (chown(config.c_str(), kCompositorUser, kCompositorUser) != 0) return;
  // exec all the way down: the pid held is sway's own.
  sway.start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "-i",
              "PATH=/usr/bin:/bin", "HOME=" + runtimeDir, "XDG_RUNTIME_DIR=" + runtimeDir,
              "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
              "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "sway", "-c", config},
             {});
  socket = "wayland-1";
  eventually(10000, [&] {
    std::string ipc = firstIpcSocket(runtimeDir);
    if (ipc.empty() || access((runtimeDir + "/" + socket).c_str(), F_OK) != 0) return false;
    // Set before the probe because run() exports it as SWAYSOCK; cleared again if swaymsg gets no
    // answer, so it stays set only for a sway that replied.
    ipcSocket = ipc;
    if (run("swaymsg -t get_version >/dev/null 2>&1") == 0) return true;
    ipcSocket.clear();
    return sway.waitFor(0) && sway.exited();
  });
}

// Sway is stopped before its directory goes, since its sockets live there. SIGKILL follows only if
// SIGTERM has not worked within 3 s.
SwaySession::~SwaySession() {
  if (sway.pid > 0 && !sway.exited()) {
    sway.signal(SIGTERM);
    if (!sway.waitFor(3000)) sway.signal(SIGKILL);
    sway.waitFor(1000);
  }
  if (!runtimeDir.empty() && std::system(("rm -rf '" + runtimeDir + "'").c_str()) != 0)
    std::perror("rm");
}

std::vector<std::string> SwaySession::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + ipcSocket};
}

// Runs through a shell, with the session's variables exported first. Gives the command's exit
// code, or -1 if the shell did not exit normally.
int SwaySession::run(const std::string& command) const {
  std::string prefix = "unset DISPLAY; export";
  for (const std::string& setting : environment()) prefix += " '" + setting + "'";
  int raw = std::system((prefix + "; " + command).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The arguments reach the shell unchanged, so criteria with brackets or spaces need their own
// quotes. Each call overwrites the same output file, so calls must not overlap.
std::string SwaySession::message(const std::string& arguments) const {
  std::string out = runtimeDir + "/swaymsg.out";
  run("swaymsg " + arguments + " > " + out + " 2>&1");
  return readFile(out);
}

ScreenColours SwaySession::screenshot(const std::string& output) const {
  std::string path = runtimeDir + "/shot.png";
  if (run("grim -o " + output + " " + path + " 2>/dev/null") != 0) return ScreenColours{};
  return readPng(path);
}

// Colour means cover lit pixels only, while lit is their share of the whole picture: 30720 lit
// pixels of 640x480 give 0.1.
ScreenColours readPng(const std::string& path) {
  ScreenColours colours;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return colours;
  // Set before the buffer is sized, as PNG_IMAGE_SIZE depends on the format.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  colours.width = image.width;
  colours.height = image.height;
  double lit = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    // Near-black counts as background: (4, 4, 4) is skipped, (5, 4, 4) is lit.
    if (r + g + b <= 12) continue;
    lit += 1;
    colours.red += r, colours.green += g, colours.blue += b;
  }
  if (lit > 0) colours.red /= lit, colours.green /= lit, colours.blue /= lit;
  colours.lit = lit / (static_cast<double>(colours.width) * colours.height);
  return colours;
}

double cpuSeconds(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' is sought because the name may contain one too.
  size_t end = stat.rfind(')');  // the name may hold spaces
  if (end == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t at = end + 2;
  while (at < stat.size()) {
    size_t next = stat.find(' ', at);
    if (next == std::string::npos) next = stat.size();
    fields.push_back(stat.substr(at, next - at));
    at = next + 1;
  }
  // After the name: state is field 3, utime 14 and stime 15.
  if (fields.size() < 13) return -1;
  // fields[0] is field 3, so field 14 is at index 11 and 15 at 12. With 100 ticks a second, 150 +
  // 50 ticks make 2 s.
  double ticks = std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<ProtocolLine> protocolLog(const std::string& log) {
  std::vector<ProtocolLine> lines;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(at, end - at);
    at = end + 1;
    unsigned whole = 0, part = 0;
    int used = 0;
    // %n is not counted in sscanf's result; used stays 0 unless the closing bracket matched, so
    // other output is skipped. The fraction is dropped, as protocolClockMs() drops it.
    if (std::sscanf(line.c_str(), "[%u.%u]%n", &whole, &part, &used) == 2 && used > 0)
      lines.push_back(ProtocolLine{whole, line.substr(used)});
  }
  return lines;
}

// Cut to 32 bits while still in microseconds, as libwayland does for its log, so that both clocks
// wrap together and can be compared.
uint32_t protocolClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint32_t micros = static_cast<uint32_t>(now.tv_sec * 1000000ull + now.tv_nsec / 1000);
  return micros / 1000;
}

// Signed: negative when `to` is earlier. Takes the shorter way round the wrap: from 4294960 to 5
// is -4294955, plus 4294967 gives 12 ms.
int protocolMsBetween(uint32_t from, uint32_t to) {
  // The clock wraps at 2^32 microseconds, which is this in milliseconds.
  const int64_t wrap = 4294967296ll / 1000;
  int64_t difference = (static_cast<int64_t>(to) - from) % wrap;
  if (difference > wrap / 2) difference -= wrap;
  if (difference < -wrap / 2) difference += wrap;
  return static_cast<int>(difference);
}

PointerHelper::PointerHelper(const SwaySession& session) {
  commandPipe = session.runtimeDir + "/pointer-commands";
  if (mkfifo(commandPipe.c_str(), 0600) != 0) return;
  std::vector<std::string> environment = session.environment();
  if (!helper.start({POINTER_HELPER, commandPipe}, environment)) return;
  // Opening blocks until the helper opens its end; it does once bound.
  eventually(5000, [&] {
    // With O_NONBLOCK, opening a pipe nobody reads fails at once instead of hanging, so it is
    // retried until the helper has its end open or has exited.
    commands = open(commandPipe.c_str(), O_WRONLY | O_NONBLOCK);
    return commands >= 0 || (helper.waitFor(0) && helper.exited());
  });
  // Back to blocking mode, so a full pipe makes send() wait rather than fail.
  if (commands >= 0) fcntl(commands, F_SETFL, 0);
}

PointerHelper::~PointerHelper() {
  if (commands >= 0) close(commands);  // end of input: the helper ends
  if (helper.pid > 0 && !helper.waitFor(2000)) helper.signal(SIGKILL);
  helper.waitFor(1000);
  unlink(commandPipe.c_str());
}

// The newline ends the command. A failed or partial write is only reported on stderr; the caller
// is not told.
void PointerHelper::send(const std::string& line) {
  std::string text = line + "\n";
  if (commands < 0 || write(commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::fprintf(stderr, "pointer helper: could not send '%s'\n", line.c_str());
}
