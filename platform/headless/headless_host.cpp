// runHeadless: create the window, tick on the virtual clock, write frames.
// Every output is checked before the first frame; files are written beside
// their final names and renamed into place only when all of them are
// written, so a failed or stopped run leaves every old file as it was.
#include "platform/headless/headless_host.h"

#include "platform/common/draw_digest.h"
#include "platform/headless/frame_sequence.h"
#include "platform/headless/surfaceless_backend.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/message_text.h"
#include "platform/headless/output_file.h"
#include "platform/headless/webp_writer.h"
#include "platform/posix/saver_window.h"
#include "platform/posix/stop_signals.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class RunEnd { Done, Stopped, WriteFailed };

struct Run {
  const HeadlessOptions& options;
  std::vector<uint8_t> pixels;
  OutputFile png;
  OutputFile webp;
  FrameSequence sequence;
  WebpAnimation animation{nullptr, 0, 0, 0, {}};
  long ticks = 0;
};

bool addAnimationFrame(Run* run, HWND window) {
  if (readPresentedFrame(window, run->pixels.data()) &&
      addWebpFrame(&run->animation, run->pixels.data(), static_cast<int>(run->options.tickMs)))
    return true;
  report("cannot encode frame " + std::to_string(run->ticks) + " into " + printable(run->options.webp));
  return false;
}

bool writeAnimation(FILE* file, const void* what, int* writeError) {
  return finishWebp(static_cast<WebpAnimation*>(const_cast<void*>(what)), file, writeError);
}

RunEnd endOf(WriteEnd end, const std::string& why) {
  if (end == WriteEnd::Written) return RunEnd::Done;
  if (end == WriteEnd::Stopped) return RunEnd::Stopped;
  report(why);
  return RunEnd::WriteFailed;
}

RunEnd writeFrameToSequence(Run* run, HWND window, long frame) {
  if (!readPresentedFrame(window, run->pixels.data())) {
    report("could not read the picture back");
    return RunEnd::WriteFailed;
  }
  PngPicture picture{run->options.width, run->options.height, run->pixels.data()};
  std::string why;
  return endOf(writeSequenceFrame(&run->sequence, frame, OutputContent{writePngPicture, &picture}, &why),
               why);
}

// The last picture and the animation: files first, each beside its name;
// then devices, FIFOs and standard output, which cannot wait; then, only
// when everything is written, every file goes in place.
RunEnd writeOutputs(Run* run, HWND window) {
  if (!readPresentedFrame(window, run->pixels.data())) {
    report("could not read the picture back");
    return RunEnd::WriteFailed;
  }
  PngPicture picture{run->options.width, run->options.height, run->pixels.data()};
  struct Output {
    OutputFile* file;
    OutputContent content;
  } outputs[2] = {{&run->png, {writePngPicture, &picture}}, {&run->webp, {writeAnimation, &run->animation}}};
  int count = run->animation.encoder ? 2 : 1;
  for (bool files : {true, false}) {
    if (stopRequested()) return RunEnd::Stopped;
    for (int i = 0; i < count; ++i) {
      if ((outputs[i].file->kind == OutputKind::ReplaceFile) != files) continue;
      std::string why;
      RunEnd end = endOf(writeOutput(outputs[i].file, outputs[i].content, &why), why);
      if (end != RunEnd::Done) return end;
    }
  }
  std::string why;
  if (putFramesInPlace(&run->sequence, &why) && putInPlace(&run->png, &why) &&
      putInPlace(&run->webp, &why))
    return RunEnd::Done;
  report(why);
  return RunEnd::WriteFailed;
}

// Before tick k the clock stands at start + k ticks, for the whole tick.
RunEnd runTicks(Run* run, HWND window, uint64_t startMs) {
  for (long k = 1; k <= run->options.frames; ++k) {
    if (stopRequested()) return RunEnd::Stopped;
    setVirtualClock(startMs + static_cast<uint64_t>(k) * static_cast<uint64_t>(run->options.tickMs));
    if (!deliverTick(window)) break;
    run->ticks = k;
    if (!run->options.sequenceDir.empty()) {
      RunEnd written = writeFrameToSequence(run, window, k);
      if (written != RunEnd::Done) return written;
    }
    if (run->animation.encoder && !addAnimationFrame(run, window)) return RunEnd::WriteFailed;
  }
  return stopRequested() ? RunEnd::Stopped : RunEnd::Done;
}

// A stopped run leaves nothing of its own (see frame_sequence.h); its
// status is the shell's for the signal.
int stoppedStatus() {
  int number = stopSignalNumber();
  report(std::string("stopped by ") + (number == SIGINT ? "SIGINT" : number == SIGHUP ? "SIGHUP" : "SIGTERM") +
         "; nothing written");
  return 128 + number;
}

int runSaver(Run* run) {
  const HeadlessOptions& options = run->options;
  uint64_t startMs = options.clockGiven ? options.clockMs : realClockMilliseconds();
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
  RunEnd end = runTicks(run, window, startMs);
  if (end == RunEnd::Done) end = writeOutputs(run, window);
  destroySaverWindow(window);
  if (end == RunEnd::Stopped) return stoppedStatus();
  return end == RunEnd::Done ? 0 : 2;
}

bool prepareOutputs(Run* run) {
  const HeadlessOptions& options = run->options;
  std::string why;
  bool ready = prepareOutput(options.png, &run->png, &why) &&
               (options.webp.empty() || prepareOutput(options.webp, &run->webp, &why)) &&
               (options.sequenceDir.empty() || checkSequenceDir(options.sequenceDir, &why));
  if (ready && !options.webp.empty() && !beginWebp(&run->animation, options.width, options.height)) {
    why = "cannot start an animated WebP";
    ready = false;
  }
  if (ready) return true;
  report(why);
  return false;
}

bool bothOnStandardOutput(const HeadlessOptions& options) {
  return options.png == "-" && options.webp == "-";
}

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  if (bothOnStandardOutput(options)) {
    report("--png - and --webp -: only one picture can go to standard output");
    return 2;
  }
  if (options.digest && (options.png == "-" || options.webp == "-")) {
    report("--digest goes to standard output: the picture cannot go there too");
    return 2;
  }
  if (options.digest) enableDrawDigest();
  Run run{options, {}, {}, {}, {}};
  run.sequence.dir = options.sequenceDir;
  if (!prepareOutputs(&run)) return 2;
  run.pixels.assign(static_cast<size_t>(options.width) * options.height * 4, 0);
  int status = runSaver(&run);
  discardOutput(&run.png);
  discardOutput(&run.webp);
  discardFrames(&run.sequence);
  endWebp(&run.animation);
  if (status != 0) return status;
  // The summary goes to stderr when stdout carries a picture.
  bool pictureOnStdout = run.png.kind == OutputKind::StandardOutput ||
                         (!options.webp.empty() && run.webp.kind == OutputKind::StandardOutput);
  std::FILE* summary = pictureOnStdout || options.digest ? stderr : stdout;
  if (options.digest)
    std::printf("digest %016llx\n", static_cast<unsigned long long>(drawDigest()));
  std::fprintf(summary, "wrote %s (%dx%d): %ld frames, %.2f s of saver time\n",
               printable(options.png).c_str(), options.width, options.height, run.ticks,
               run.ticks * options.tickMs / 1000.0);
  return finishStandardOutput() ? 0 : 2;
}
