// runHeadless: create the window, tick on the virtual clock, write frames.
// Every output is checked before the first frame; files are written beside
// their final names and renamed into place only when all of them are
// written, so a failed or stopped run leaves every old file as it was.
#include "platform/headless/headless_host.h"

#include "platform/common/draw_digest.h"
#include "platform/headless/frame_sequence.h"
#include "platform/headless/move_marker.h"
#include "platform/headless/surfaceless_backend.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "platform/non_windows/message_text.h"
#include "platform/headless/output_file.h"
#include "platform/headless/output_placing.h"
#include "platform/headless/output_stream.h"
#include "platform/headless/webp_writer.h"
#include "platform/non_windows/saver_window.h"
#include "platform/non_windows/stop_signals.h"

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
  WebpAnimation animation;
  long ticks = 0;
};

bool addAnimationFrame(Run* run, HWND window) {
  if (!readPresentedFrame(window, run->pixels.data())) {
    report("could not read the picture back");
    return false;
  }
  int error = 0;
  switch (addWebpFrame(&run->animation, run->pixels.data(), static_cast<int>(run->options.tickMs), &error)) {
    case WebpEnd::Done:
      return true;
    case WebpEnd::WriteFailed:
      report(writeFailure(run->options.webp, error));
      return false;
    case WebpEnd::TooLarge:
      report("cannot write " + printable(run->options.webp) + ": frame " + std::to_string(run->ticks) +
             " would make it larger than the 4 GiB an animated WebP can hold");
      return false;
    case WebpEnd::EncodeFailed:
      break;
  }
  report("cannot encode frame " + std::to_string(run->ticks) + " into " + printable(run->options.webp));
  return false;
}

// What goes to standard output: the digest, or the summary line.
bool printSummary(const Run& run) {
  const HeadlessOptions& options = run.options;
  // The summary goes to stderr when stdout carries a picture.
  bool pictureOnStdout = run.png.kind == OutputKind::StandardOutput ||
                         (!options.webp.empty() && run.webp.kind == OutputKind::StandardOutput);
  std::FILE* summary = pictureOnStdout || options.digest ? stderr : stdout;
  if (options.digest)
    std::printf("digest %016llx\n", static_cast<unsigned long long>(drawDigest()));
  // A summary on stderr follows only what stdout took.
  if (summary == stderr && !finishStandardOutput()) return false;
  std::fprintf(summary, "wrote %s (%dx%d): %ld frames, %.2f s of saver time\n",
               printable(options.png).c_str(), options.width, options.height, run.ticks,
               run.ticks * options.tickMs / 1000.0);
  return summary == stderr || finishStandardOutput();
}

void takeEverythingBack(Run* run) {
  takeBack(&run->webp);
  takeBack(&run->png);
  takeBackFrames(&run->sequence);
  forgetMoves(run->sequence);
}

// Every file goes in place, the old ones kept aside, or none does. With
// frames, DIR keeps a record of the moves meanwhile (see move_marker.h).
bool putEverythingInPlace(Run* run) {
  std::string why;
  bool animated = !run->options.webp.empty();
  const OutputFile* files[] = {&run->png, &run->webp};
  if (!makeAsideFolder(&run->sequence, &why) || !chooseKeptName(&run->png, &why) ||
      (animated && !chooseKeptName(&run->webp, &why)) || !recordMoves(run->sequence, files, animated ? 2 : 1, &why)) {
    report(why);
    return false;
  }
  if (putFramesInPlace(&run->sequence, &why) && putInPlace(&run->png, true, &why) &&
      (!animated || putInPlace(&run->webp, true, &why)))
    return true;
  takeEverythingBack(run);
  report(why);
  return false;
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
// when everything is written, every file goes in place. Standard output's
// line comes last: when it cannot be written, the old files come back and
// the status says so.
RunEnd writeOutputs(Run* run, HWND window) {
  if (!readPresentedFrame(window, run->pixels.data())) {
    report("could not read the picture back");
    return RunEnd::WriteFailed;
  }
  PngPicture picture{run->options.width, run->options.height, run->pixels.data()};
  bool animated = !run->options.webp.empty();
  int error = 0;
  if (animated && !finishWebp(&run->animation, &error)) {
    report(writeFailure(run->options.webp, error));
    return RunEnd::WriteFailed;
  }
  for (bool files : {true, false}) {
    if (stopRequested()) return RunEnd::Stopped;
    std::string why;
    if ((run->png.kind == OutputKind::ReplaceFile) == files) {
      RunEnd end = endOf(writeOutput(&run->png, OutputContent{writePngPicture, &picture}, &why), why);
      if (end != RunEnd::Done) return end;
    }
    if (animated && (run->webp.kind == OutputKind::ReplaceFile) == files) {
      RunEnd end = endOf(writeStreamed(&run->webp, &why), why);
      if (end != RunEnd::Done) return end;
    }
  }
  if (!putEverythingInPlace(run)) return RunEnd::WriteFailed;
  if (!printSummary(*run)) {
    takeEverythingBack(run);
    return RunEnd::WriteFailed;
  }
  commitMoves(run->sequence);
  dropKept(&run->png);
  dropKept(&run->webp);
  dropOldFrames(&run->sequence);
  forgetMoves(run->sequence);
  return RunEnd::Done;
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
    if (run->animation.fd >= 0 && !addAnimationFrame(run, window)) return RunEnd::WriteFailed;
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
  if (ready && !options.sequenceDir.empty()) settleKilledMoves(options.sequenceDir);
  int error = 0;
  if (ready && !options.webp.empty() &&
      (!openStream(&run->webp, &why) ||
       !beginWebp(&run->animation, run->webp.streamFd, options.width, options.height, &error))) {
    if (error) why = writeFailure(options.webp, error);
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
  Run run{options, {}, {}, {}, {}, {}, 0};
  run.sequence.dir = options.sequenceDir;
  if (!prepareOutputs(&run)) return 2;
  run.pixels.assign(static_cast<size_t>(options.width) * options.height * 4, 0);
  int status = runSaver(&run);
  discardOutput(&run.png);
  discardOutput(&run.webp);
  discardFrames(&run.sequence);
  endWebp(&run.animation);
  return status;
}
