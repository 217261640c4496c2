// The sway session, its screenshots and the pointer helper's pipe.
#include "wayland_session.h"

#include "pictures.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs sway as an unprivileged child process in a folder of its own, drives it with swaymsg and
// grim, and reads Wayland protocol logs. The constructors compose a configuration and backend
// settings for start(), which sets ipcSocket once sway has answered; later commands go through
// run() with the session's environment. A log passes through plainProtocolLog(), which levels the
// notation, wholeProtocolLines(), which rejoins broken lines, and protocolLog(), which splits off
// the time; surfaceSizes() and framesSince() work on the result. The pointer helper takes its
// commands from a named pipe in the session's folder.
const uid_t kCompositorUser = 65534;  // nobody: sway refuses to run as root

std::string scratchDir() {
  char pattern[] = "/tmp/wisps-sway-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "";
}

// The full name of sway's socket is not known beforehand, so it is looked up by its prefix. While
// sway is still starting there is none, and the result is empty.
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

// A size and place for each headless output, beside each other.
std::string outputLines(int outputs, const std::string& settings) {
  std::string lines;
  // Outputs count from 1 and positions from 0: HEADLESS-1 lies at 0, HEADLESS-2 at 640 and
  // HEADLESS-3 at 1280.
  for (int i = 1; i <= outputs; ++i)
    lines += "output HEADLESS-" + std::to_string(i) + " resolution 640x480 position " +
             std::to_string((i - 1) * 640) + " 0 " + settings + "\n";
  return lines;
}

}  // namespace

SwaySession::SwaySession(int outputs, const std::string& outputSettings, bool protocolLog) {
  std::vector<std::string> backend = {"WLR_BACKENDS=headless",
                                      "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs)};
  // This makes sway's own Wayland library log the protocol from the server's side.
  if (protocolLog) backend.push_back("WAYLAND_DEBUG=server");
  start(outputLines(outputs, outputSettings) + "focus_follows_mouse no\n", backend, "");
}

SwaySession::SwaySession(const ShippedSway& shipped, int outputs) {
  std::string config = readFile("/etc/sway/config");
  // Without the installed configuration nothing is started, and ipcSocket stays empty.
  if (config.empty()) return;
  config += "\n" + outputLines(outputs, "");
  for (const std::string& line : shipped.extraLines) config += line + "\n";
  start(config, {"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs)},
        shipped.pathFirst);
}

// Only a pointer to the outer session is kept, for unplug(), so the outer one must outlive this
// one. The outer session also shows this one's outputs as windows.
SwaySession::SwaySession(const SwaySession& outer, int outputs) : host(&outer) {
  if (!outer.running()) return;
  // Outputs plugged later take the next names: each goes right of WL-1.
  std::string lines = "output WL-1 resolution 640x480 position 0 0\n";
  for (int i = 2; i <= 40; ++i)
    lines += "output WL-" + std::to_string(i) + " resolution 640x480 position 640 0\n";
  // The host keeps each output's window at the size it asks for, WL-1's
  // on its first output and the others' on its second: a window the host
  // covers gets no frames from sway 1.10, so its output would never draw.
  outer.message("'for_window [app_id=\"wlroots\"] floating enable, move absolute position 640 0'");
  // Both rules match the window of WL-1 and run in the order they were added, so this one must
  // come second to move it back from 640 to 0. They are in place before the inner sway starts,
  // because for_window acts on windows as they open.
  outer.message("'for_window [title=\"wlroots - WL-1\"] move absolute position 0 0'");
  start(lines + "focus_follows_mouse no\n",
        {"WLR_BACKENDS=wayland", "WLR_WL_OUTPUTS=" + std::to_string(outputs),
         "WAYLAND_DISPLAY=" + outer.runtimeDir + "/" + outer.socket},
        "");
}

void SwaySession::start(const std::string& configText, const std::vector<std::string>& backend,
                        const std::string& pathFirst) {
  // The folder becomes sway's home and runtime directory, so it must belong to the user sway runs
  // as and be closed to others. Giving it away needs the test to run as root; if that fails, sway
  // is not started.
  runtimeDir = scratchDir();
  if (runtimeDir.empty() || chown(runtimeDir.c_str(), kCompositorUser, kCompositorUser) != 0 ||
      chmod(runtimeDir.c_str(), 0700) != 0)
    return;
  std::string config = runtimeDir + "/sway.conf";
  {
    // The inner scope closes the stream, so the text is on disk before sway reads it.
    std::ofstream out(config);
    out << configText;
  }
  if (chown(config.c_str(), kCompositorUser, kCompositorUser) != 0) return;
  std::string path = "PATH=" + (pathFirst.empty() ? "" : pathFirst + ":") + "/usr/bin:/bin";
  // exec all the way down: the pid held is sway's own.
  std::vector<std::string> command = {
      "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "-i",
      path, "HOME=" + runtimeDir, "XDG_RUNTIME_DIR=" + runtimeDir,
      "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
  // env takes assignments only up to the first word that is not one, so the backend settings must
  // stand before "sway". With -i nothing of the test's own environment reaches the compositor.
  command.insert(command.end(), backend.begin(), backend.end());
  command.insert(command.end(), {"sway", "-c", config});
  sway.start(command, {});
  // The name is assumed, not asked for; the loop below waits until a socket of that name exists in
  // the new folder.
  socket = "wayland-1";
  eventually(10000, [&] {
    std::string ipc = firstIpcSocket(runtimeDir);
    if (ipc.empty() || access((runtimeDir + "/" + socket).c_str(), F_OK) != 0) return false;
    // run() takes SWAYSOCK from this member, so it is set before the trial call and cleared if the
    // call fails. A non-empty ipcSocket therefore means that sway has answered.
    ipcSocket = ipc;
    if (run("swaymsg -t get_version >/dev/null 2>&1") == 0) return true;
    ipcSocket.clear();
    // True here ends the waiting early when sway has exited; ipcSocket is empty then, which tells
    // it from success.
    return sway.waitFor(0) && sway.exited();
  });
}

SwaySession::~SwaySession() {
  if (sway.pid > 0 && !sway.exited()) {
    sway.signal(SIGTERM);
    if (!sway.waitFor(3000)) sway.signal(SIGKILL);
    sway.waitFor(1000);
  }
  // The folder goes last, as sway keeps its sockets and configuration there while it runs.
  if (!runtimeDir.empty() && std::system(("rm -rf '" + runtimeDir + "'").c_str()) != 0)
    std::perror("rm");
}

std::vector<std::string> SwaySession::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + ipcSocket};
}

int SwaySession::run(const std::string& command) const {
  // Without DISPLAY a client cannot fall back to an X server of the surroundings.
  std::string prefix = "unset DISPLAY; export";
  for (const std::string& setting : environment()) prefix += " '" + setting + "'";
  int raw = std::system((prefix + "; " + command).c_str());
  // Turns the raw status into the exit code, or -1 when the shell did not exit normally.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string SwaySession::message(const std::string& arguments) const {
  // Each call overwrites the same file, so two messages must not run at once on one session. Error
  // text is caught too and comes back as the answer.
  std::string out = runtimeDir + "/swaymsg.out";
  run("swaymsg " + arguments + " > " + out + " 2>&1");
  return readFile(out);
}

int SwaySession::minorVersion() const {
  std::string answer = message("-t get_version");
  size_t at = answer.find("\"minor\":");
  // The key with its quotes and colon is 8 characters long, and atoi skips the space after it:
  // "minor": 10 gives 10.
  return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 8);
}

ScreenColours SwaySession::screenshot(const std::string& output) const {
  std::string path = screenshotFile(output);
  return path.empty() ? ScreenColours{} : readPng(path);
}

ScreenColours SwaySession::screenshotArea(const std::string& output, int x, int y, int width,
                                          int height) const {
  std::string path = screenshotFile(output);
  return path.empty() ? ScreenColours{} : readPngArea(path, x, y, width, height);
}

void SwaySession::unplug(const std::string& output) const {
  // The outer sway shows each output of this session as a window with that title, and closing the
  // window takes the output away. A session without a host does nothing here.
  if (host) host->message("'[title=\"wlroots - " + output + "\"] kill'");
}

std::string SwaySession::screenshotFile(const std::string& output) const {
  // Shots share one file, and an older picture may still lie there after a failure, so the path is
  // returned only for status zero. A timeout counts as a failure as well.
  std::string path = runtimeDir + "/shot.png";
  // A compositor that never draws the output would hold grim for good.
  return run("timeout 10 grim -o " + output + " " + path + " 2>/dev/null") == 0 ? path : "";
}

double cpuSeconds(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');  // the name may hold spaces
  if (end == std::string::npos) return -1;
  std::vector<std::string> fields;
  // Skips the parenthesis and the space after it, so fields[0] is field 3 of the line.
  size_t at = end + 2;
  while (at < stat.size()) {
    size_t next = stat.find(' ', at);
    if (next == std::string::npos) next = stat.size();
    fields.push_back(stat.substr(at, next - at));
    at = next + 1;
  }
  // After the name: state is field 3, utime 14 and stime 15.
  if (fields.size() < 13) return -1;
  // Field 14 is thus fields[11] and field 15 is fields[12]. At 100 ticks a second, 250 and 50 make
  // 3 seconds.
  double ticks = std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string plainProtocolLog(const std::string& log) {
  std::string plain;
  plain.reserve(log.size());
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = 0; at < log.size(); ++at) {
    char c = log[at];
    // "] {Queue Name} ": the queue after the time stamp.
    if (c == '{' && at >= 2 && log[at - 1] == ' ' && log[at - 2] == ']') {
      size_t close = log.find('}', at);
      size_t end = log.find('\n', at);
      // The brace must close on the same line. On a last line without a line end `end` is npos,
      // which is larger than any position, so the comparison still holds.
      if (close != std::string::npos && close < end && close + 1 < log.size() &&
          log[close + 1] == ' ') {
        plain.pop_back();  // the space before the queue
        // The loop's own step moves past the brace, and the space after it becomes the one
        // separator.
        at = close;
        continue;
      }
    }
    // A # changes only between a word character and a digit, as in wl_surface#7; elsewhere it
    // stays.
    bool objectId = c == '#' && at > 0 && word(log[at - 1]) && at + 1 < log.size() &&
                    std::isdigit(static_cast<unsigned char>(log[at + 1]));
    plain += objectId ? '@' : c;
  }
  return plain;
}

namespace {

// "[1234.567]" at `at`: where a protocol line starts.
bool stampAt(const std::string& log, size_t at) {
  // Needs `at` to be inside the log. Digits are required on both sides of the point: "[12]" and
  // "[.5]" are no stamps.
  if (log[at] != '[') return false;
  size_t i = at + 1, digits = 0;
  for (; i < log.size() && std::isdigit(static_cast<unsigned char>(log[i])); ++i) ++digits;
  if (!digits || i >= log.size() || log[i] != '.') return false;
  for (++i, digits = 0; i < log.size() && std::isdigit(static_cast<unsigned char>(log[i])); ++i) ++digits;
  return digits && i < log.size() && log[i] == ']';
}

}  // namespace

// Cuts the log at line ends and at stamps in mid line, then joins the pieces. "[1.0] a[2.0] b", a
// line end and ".c()" give "[1.0] a.c()" and "[2.0] b": the second stamp leaves the first line
// open, and the piece without a stamp completes it.
std::vector<std::string> wholeProtocolLines(const std::string& log) {
  std::vector<std::string> lines;
  std::vector<size_t> open;  // lines cut short by another process's
  std::string piece;
  // A piece with a stamp is a new line; one without continues the last
  // line left open (the first process's own lines come before the rest).
  auto place = [&](bool ended) {
    bool starts = !piece.empty() && stampAt(piece, 0);
    // A piece without a stamp stands as a line of its own when no line is open.
    if (starts || open.empty()) {
      lines.push_back(piece);
      if (!ended) open.push_back(lines.size() - 1);
    } else {
      lines[open.back()] += piece;
      // Open lines form a stack, the latest cut being completed first. A continuation that is
      // itself cut leaves its line open for the next piece.
      if (ended) open.pop_back();
    }
    piece.clear();
  };
  for (size_t at = 0; at < log.size(); ++at) {
    if (log[at] == '\n') {
      place(true);
    } else {
      // A stamp at the very start of a piece is its own and cuts nothing.
      if (!piece.empty() && stampAt(log, at)) place(false);
      piece += log[at];
    }
  }
  // Text after the last line end is kept as a finished line.
  if (!piece.empty()) place(true);
  return lines;
}

std::vector<ProtocolLine> protocolLog(const std::string& raw) {
  std::vector<ProtocolLine> lines;
  for (const std::string& line : wholeProtocolLines(plainProtocolLog(raw))) {
    unsigned whole = 0, part = 0;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, so `used` above
    // zero proves that the closing bracket matched too. Lines without a stamp are dropped, and
    // only whole milliseconds are kept.
    if (std::sscanf(line.c_str(), "[%u.%u]%n", &whole, &part, &used) == 2 && used > 0)
      lines.push_back(ProtocolLine{whole, line.substr(used)});
  }
  return lines;
}

namespace {

// The numbers between the brackets of a request or event line.
std::vector<int> numbersIn(const std::string& text) {
  // Arguments that do not begin with a number are left out, which shifts the places: (new id
  // wl_buffer@9, 0, 640, 480, 2560, 0) gives 0, 640, 480, 2560, 0, with the size at 1 and 2.
  std::vector<int> numbers;
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return numbers;
  std::string inside = text.substr(open + 1, close - open - 1);
  size_t at = 0;
  while (at < inside.size()) {
    size_t end = inside.find(',', at);
    if (end == std::string::npos) end = inside.size();
    std::string part = inside.substr(at, end - at);
    char* after = nullptr;
    long value = std::strtol(part.c_str(), &after, 10);
    if (after != part.c_str() && part.find('@') == std::string::npos) numbers.push_back(static_cast<int>(value));
    at = end + 1;
  }
  return numbers;
}

// The id after "name@" in the arguments, e.g. the buffer in attach.
std::string objectIn(const std::string& text, const std::string& name) {
  // The search starts at the bracket, so the object that the request is made on is never taken. An
  // attach without a buffer gives "".
  size_t at = text.find(name + "@", text.find('('));
  if (at == std::string::npos) return "";
  size_t end = text.find_first_of(",)", at);
  return text.substr(at, end - at);
}

bool is(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// Replays the log in order and, at each commit, compares the surface's size with the last
// acknowledged configure. One set of running values serves the whole log, so it suits a client
// with a single surface.
SurfaceSizes surfaceSizes(const std::string& log) {
  SurfaceSizes sizes;
  std::map<std::string, std::pair<int, int>> made;
  std::pair<int, int> heard{0, 0}, acked{0, 0}, attached{0, 0}, destination{-1, -1};
  int scale = 1;
  for (const ProtocolLine& line : protocolLog(log)) {
    const std::string& text = line.text;
    // The arrow marks what the log's writer sent; lines without it are what it received.
    bool sent = is(text, "-> ");
    std::vector<int> numbers = numbersIn(text);
    if (!sent && is(text, "xdg_toplevel@") && is(text, ".configure(") && numbers.size() >= 2) {
      heard = {numbers[0], numbers[1]};
    } else if (!sent && is(text, "zwlr_layer_surface_v1@") && is(text, ".configure(") &&
               numbers.size() >= 3) {
      // A layer surface's configure starts with a serial, so its size is at 1 and 2, where
      // xdg_toplevel has it at 0 and 1.
      heard = {numbers[1], numbers[2]};
    } else if (sent && is(text, ".ack_configure(")) {
      // A size heard binds the client only from its acknowledgement on, so it is held in `heard`
      // until then.
      acked = heard;
      sizes.configures.push_back(acked);
    } else if (sent && is(text, "wl_shm_pool@") && is(text, ".create_buffer(") && numbers.size() >= 4) {
      made[objectIn(text, "wl_buffer")] = {numbers[1], numbers[2]};
      sizes.buffers.push_back({numbers[1], numbers[2]});
    } else if (sent && is(text, ".create_immed(") && numbers.size() >= 2) {
      made[objectIn(text, "wl_buffer")] = {numbers[0], numbers[1]};
      sizes.buffers.push_back({numbers[0], numbers[1]});
    } else if (sent && is(text, "wl_surface@") && is(text, ".attach(")) {
      // An attach without a buffer looks up "", which yields 0x0. When an id is used again, the
      // newer buffer has replaced the older one in the map.
      attached = made[objectIn(text, "wl_buffer")];
    } else if (sent && is(text, ".set_buffer_scale(") && !numbers.empty()) {
      scale = numbers[0] > 0 ? numbers[0] : 1;
    } else if (sent && is(text, "wp_viewport@") && is(text, ".set_destination(") && numbers.size() >= 2) {
      destination = {numbers[0], numbers[1]};
    } else if (sent && is(text, "wl_surface@") && is(text, ".commit()")) {
      ++sizes.commits;
      // A commit with no buffer shows nothing: it is counted but not measured.
      if (attached.first == 0) continue;
      // A viewport's destination overrides the scale. Without one, a 1280x960 buffer at scale 2 is
      // a 640x480 surface.
      std::pair<int, int> shown = destination.first > 0 ? destination
                                                        : std::make_pair(attached.first / scale,
                                                                         attached.second / scale);
      // A zero in a configure leaves that side to the client, so it sets no limit.
      bool larger = (acked.first > 0 && shown.first > acked.first) ||
                    (acked.second > 0 && shown.second > acked.second);
      // Only the first oversized commit is described.
      if (larger && sizes.oversized.empty())
        sizes.oversized = "a " + std::to_string(shown.first) + "x" + std::to_string(shown.second) +
                          " surface after a " + std::to_string(acked.first) + "x" +
                          std::to_string(acked.second) + " configure, at commit " +
                          std::to_string(sizes.commits);
    }
  }
  return sizes;
}

uint32_t protocolClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The microseconds are cut to 32 bits before the division, so the result wraps where the log's
  // stamps do, after about 71 minutes.
  uint32_t micros = static_cast<uint32_t>(now.tv_sec * 1000000ull + now.tv_nsec / 1000);
  return micros / 1000;
}

int protocolMsBetween(uint32_t from, uint32_t to) {
  // The clock wraps at 2^32 microseconds, which is this in milliseconds.
  const int64_t wrap = 4294967296ll / 1000;
  // Widened to 64 bits, so that an earlier `to` gives a negative number. From 4294900 to 100 is
  // -4294800; adding the wrap of 4294967 gives 167. The sign is right only for moments less than
  // half a wrap apart, about 35 minutes.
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
    // With O_NONBLOCK the open fails at once while nobody reads the pipe, so it can be tried
    // again, and given up if the helper has ended.
    commands = open(commandPipe.c_str(), O_WRONLY | O_NONBLOCK);
    return commands >= 0 || (helper.waitFor(0) && helper.exited());
  });
  // Back to blocking writes, so that a full pipe makes send() wait instead of failing.
  if (commands >= 0) fcntl(commands, F_SETFL, 0);
}

PointerHelper::~PointerHelper() {
  if (commands >= 0) close(commands);  // end of input: the helper ends
  // The pipe is closed first, as the helper would otherwise wait for more input; SIGKILL is for
  // one that does not end by itself.
  if (helper.pid > 0 && !helper.waitFor(2000)) helper.signal(SIGKILL);
  helper.waitFor(1000);
  unlink(commandPipe.c_str());
}

void PointerHelper::send(const std::string& line) {
  std::string text = line + "\n";
  // A partial write counts as a failure. It is only reported on stderr, and the test goes on.
  if (commands < 0 || write(commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::fprintf(stderr, "pointer helper: could not send '%s'\n", line.c_str());
}

int framesSince(const std::string& log, uint32_t since, uint32_t* first) {
  int count = 0;
  for (const ProtocolLine& line : protocolLog(log)) {
    // A frame attaches a buffer, then commits; a commit alone answers a configure.
    if (line.text.find(".attach(") == std::string::npos || line.text.find("-> ") == std::string::npos)
      continue;
    // `since` is on the log's wrapping clock, as protocolClockMs() gives it, so a plain comparison
    // would go wrong across a wrap.
    if (protocolMsBetween(since, line.ms) < 0) continue;
    // `first` may be null, and it is left untouched when no frame is counted.
    if (count++ == 0 && first) *first = line.ms;
  }
  return count;
}

std::vector<pid_t> familyOf(pid_t pid) {
  // The process itself comes first, then what childrenOf() lists for it at this moment; children
  // started later are not in the result.
  std::vector<pid_t> pids = {pid};
  for (pid_t child : childrenOf(pid)) pids.push_back(child);
  return pids;
}

double familyCpuOver(const std::vector<pid_t>& pids, int milliseconds) {
  double before = 0, after = 0;
  // The processes should live through the whole interval, because cpuSeconds() gives -1 for one it
  // cannot read and that enters the sum.
  for (pid_t pid : pids) before += cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  for (pid_t pid : pids) after += cpuSeconds(pid);
  return after - before;
}

