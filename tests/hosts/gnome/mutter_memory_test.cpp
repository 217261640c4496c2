// What mutter's memory does while wisps draws under it on software
// rendering (llvmpipe, as GNOME in a virtual machine has): its anonymous
// memory stays within 50 MB over 20 s of drawing, full screen and in a
// window. With buffers without alpha (XRGB8888) this mutter gains about
// 178 MB a second and keeps it.
#include <gtest/gtest.h>

#include "mutter_session.h"
#include "process_cpu.h"

#include <chrono>
#include <dirent.h>
#include <thread>

namespace {

using namespace gnome;

const int kDrawSeconds = 20;
const long kMostGrowthKb = 50 * 1024;

// mutter of this session: the process so named whose runtime folder is the
// session's (another test's mutter may run beside it); 0 when none.
pid_t mutterOf(const MutterSession& session) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  std::string wanted = "XDG_RUNTIME_DIR=" + session.runtimeDir();
  while (dirent* entry = readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::string where = "/proc/" + std::to_string(pid);
    if (readFile(where + "/comm") != "mutter\n") continue;
    std::string environment = std::string(1, '\0') + readFile(where + "/environ");
    if (environment.find('\0' + wanted + '\0') != std::string::npos) found = pid;
    if (found) break;
  }
  closedir(proc);
  return found;
}

// RssAnon of /proc/PID/status, in kB; -1 when it cannot be read.
long anonymousKb(pid_t pid) {
  std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("RssAnon:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 8);
}

struct DrawCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const DrawCase& drawCase, std::ostream* out) { *out << drawCase.name; }

class MutterMemory : public testing::TestWithParam<DrawCase> {};

TEST_P(MutterMemory, StaysFlatWhileWispsDraws) {
  if (!installed("mutter"))
    GTEST_SKIP() << "mutter is not installed (scripts/install-deps test installs it)";
  MutterSession session;
  ASSERT_TRUE(session.running()) << "the session (mutter, PipeWire) did not start: "
                                 << session.group.errors();
  pid_t mutter = mutterOf(session);
  ASSERT_GT(mutter, 0) << "no mutter process of this session";

  std::vector<std::string> argv = {WISPS_BINARY, "--wayland"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  ChildProcess wisps;
  ASSERT_TRUE(wisps.start(argv, {"XDG_RUNTIME_DIR=" + session.runtimeDir(),
                                 std::string("WAYLAND_DISPLAY=") + kSocket, "DISPLAY="}));
  // Drawing by now: its first frames are out, and mutter has met them.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << ": " << wisps.errors();
  long before = anonymousKb(mutter);
  double cpuBefore = processCpuSeconds(wisps.pid);
  ASSERT_GT(before, 0);
  std::this_thread::sleep_for(std::chrono::seconds(kDrawSeconds));
  long after = anonymousKb(mutter);
  double drawn = processCpuSeconds(wisps.pid) - cpuBefore;
  ASSERT_FALSE(wisps.waitFor(0)) << "ended with " << wisps.exitCode() << ": " << wisps.errors();
  EXPECT_GT(drawn, 1.0) << "wisps hardly drew: " << drawn << " s of CPU in " << kDrawSeconds
                        << " s";
  EXPECT_LT(after - before, kMostGrowthKb)
      << "mutter's anonymous memory went from " << before / 1024 << " MB to " << after / 1024
      << " MB in " << kDrawSeconds << " s";
  std::printf("mutter's anonymous memory: %ld kB, then %ld kB after %d s\n", before, after,
              kDrawSeconds);
  wisps.signal(SIGTERM);
  EXPECT_TRUE(wisps.waitFor(5000));
}

INSTANTIATE_TEST_SUITE_P(Saver, MutterMemory,
                         testing::Values(DrawCase{"FullScreen", {"-s"}},
                                         DrawCase{"Window", {}}),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
