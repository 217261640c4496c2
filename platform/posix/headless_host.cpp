// runHeadless: create the window, tick on the virtual clock, write frames.
// Output files are written beside their final name and renamed into place,
// so a failed run leaves no partial file.
#include "platform/posix/headless_host.h"

#include "platform/posix/backend.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/png_writer.h"
#include "platform/posix/saver_window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the saver without a display and saves its last picture as a PNG, plus one picture per
// delivered tick when a sequence directory is given. runHeadless opens the output before any
// window exists, so an unwritable path fails early; runSaver then sets the clock, creates the
// window, drives the ticks and reads the pixels back. Pictures pass through a PendingFile, whose
// non-null file means a temporary still has to be committed or discarded. Status 1 stands for
// window, context or final readback trouble, 2 for failed output, sequence frames included.
struct PendingFile {
  std::string finalPath;
  std::string tempPath;
  FILE* file = nullptr;
};

void report(const std::string& message) { std::fprintf(stderr, "wisps: %s\n", message.c_str()); }

bool openPending(const std::string& path, PendingFile* pending) {
  pending->finalPath = path;
  // The temporary sits in the target's own directory, so the later rename stays on one filesystem
  // and replaces an older picture in one step.
  pending->tempPath = path + ".partial-XXXXXX";
  std::vector<char> name(pending->tempPath.begin(), pending->tempPath.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  pending->tempPath = name.data();
  pending->file = fdopen(fd, "wb");
  if (!pending->file) {
    close(fd);
    unlink(pending->tempPath.c_str());
    return false;
  }
  return true;
}

void discardPending(PendingFile* pending) {
  if (!pending->file) return;
  std::fclose(pending->file);
  pending->file = nullptr;
  unlink(pending->tempPath.c_str());
}

// mkstemp makes a private file; the picture gets what a plain create gives.
void giveUsualPermissions(const std::string& path) {
  // The mask can only be read by setting it, so it is zeroed and put back at once. A mask of 022
  // gives 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  chmod(path.c_str(), 0666 & ~mask);
}

bool commitPending(PendingFile* pending, int width, int height, const uint8_t* rgba) {
  bool written = writePng(pending->file, width, height, rgba);
  // fclose stands first in the condition so that the file is closed even after a failed write, and
  // an error on closing also counts as failure.
  written = std::fclose(pending->file) == 0 && written;
  pending->file = nullptr;
  if (written) giveUsualPermissions(pending->tempPath);
  if (!written || std::rename(pending->tempPath.c_str(), pending->finalPath.c_str()) != 0) {
    unlink(pending->tempPath.c_str());
    return false;
  }
  return true;
}

bool prepareSequenceDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
  struct stat info;
  return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(dir.c_str(), W_OK) == 0;
}

std::string sequencePath(const std::string& dir, long frame) {
  char name[32];
  // Frame 7 becomes /frame_00007.png; numbers above 99999 simply grow longer. The buffer holds
  // even the longest 64-bit long: 7 + 20 + 4 characters and the terminator.
  std::snprintf(name, sizeof name, "/frame_%05ld.png", frame);
  return dir + name;
}

struct Run {
  const HeadlessOptions& options;
  std::vector<uint8_t> pixels;
  PendingFile png;
  long ticks = 0;
};

bool writeSequenceFrame(Run* run, HWND window, long frame) {
  PendingFile pending;
  std::string path = sequencePath(run->options.sequenceDir, frame);
  if (!openPending(path, &pending)) {
    report("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  if (!readPresentedFrame(window, run->pixels.data()) ||
      !commitPending(&pending, run->options.width, run->options.height, run->pixels.data())) {
    // This removes the temporary when the readback failed. After a failed commit the file is
    // already null and the call does nothing.
    discardPending(&pending);
    report("cannot write " + path);
    return false;
  }
  return true;
}

// Before tick k the clock stands at start + k ticks, for the whole tick.
bool runTicks(Run* run, HWND window, uint64_t startMs) {
  for (long k = 1; k <= run->options.frames; ++k) {
    setVirtualClock(startMs + static_cast<uint64_t>(k) * static_cast<uint64_t>(run->options.tickMs));
    // A refused tick ends the loop without failing the run: ticks keeps the last delivered number,
    // and the caller still saves the picture.
    if (!deliverTick(window)) break;
    run->ticks = k;
    if (!run->options.sequenceDir.empty() && !writeSequenceFrame(run, window, k)) return false;
  }
  return true;
}

int runSaver(Run* run) {
  const HeadlessOptions& options = run->options;
  uint64_t startMs = options.clockGiven ? options.clockMs : realClockMilliseconds();
  // The clock is set before the window is created, so readings during its setup already see the
  // start time.
  setVirtualClock(startMs);
  if (options.pidGiven) setProcessIdOverride(options.pid);
  HWND window = createSaverWindow(headlessBackend(), options.width, options.height);
  if (!window) {
    report("cannot create the saver window");
    return 1;
  }
  if (!saverHasContext(window)) {
    const char* why = headlessBackend()->lastError();
    destroySaverWindow(window);
    report(std::string("no OpenGL context: ") + (why ? why : "unknown reason"));
    return 1;
  }
  bool ticked = runTicks(run, window, startMs);
  // The readback needs the window, so it comes before the destroy. It is skipped after a failed
  // sequence frame, which has reported its own error.
  bool read = ticked && readPresentedFrame(window, run->pixels.data());
  destroySaverWindow(window);
  if (!ticked) return 2;
  if (!read) {
    report("could not read the picture back");
    return 1;
  }
  if (!commitPending(&run->png, options.width, options.height, run->pixels.data())) {
    report("cannot write " + options.png);
    return 2;
  }
  return 0;
}

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  Run run{options, {}, {}, 0};
  if (!options.sequenceDir.empty() && !prepareSequenceDir(options.sequenceDir)) {
    report("cannot write frames into " + options.sequenceDir + ": " + std::strerror(errno));
    return 2;
  }
  if (!openPending(options.png, &run.png)) {
    report("cannot write " + options.png + ": " + std::strerror(errno));
    return 2;
  }
  // Four bytes per pixel; the cast comes first so that the product is computed in size_t, not int.
  run.pixels.assign(static_cast<size_t>(options.width) * options.height * 4, 0);
  int status = runSaver(&run);
  discardPending(&run.png);
  if (status != 0) return status;
  std::printf("wrote %s (%dx%d): %ld frames, %.2f s of saver time\n", options.png.c_str(),
              options.width, options.height, run.ticks, run.ticks * options.tickMs / 1000.0);
  return 0;
}
