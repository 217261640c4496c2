// The hosts' one wait: the display, every pause source and the stop pipe in
// one poll, and each source's report noted under its cause.
#include "platform/non_windows/pause_sources.h"

#include "platform/non_windows/stop_signals.h"

#include <cstddef>

namespace {

bool noteReport(SaverVisibility* visibility, HiddenBy cause, const PauseReport& report) {
  noteSlowed(visibility, cause, report.slowed);
  return noteHidden(visibility, cause, report.hidden);
}

}  // namespace

bool addPauseSource(PauseSources* sources, const PauseSource& source,
                    SaverVisibility* visibility) {
  sources->list.push_back(source);
  // The display, the sources, the stop pipe.
  sources->ends.resize(sources->list.size() + 2);
  return noteReport(visibility, source.cause, source.follow(source.data));
}

void clearPauseSources(PauseSources* sources) {
  sources->list.clear();
  sources->ends.clear();
}

WaitResult waitForEvents(int displayFd, PauseSources* sources, SaverVisibility* visibility,
                         int milliseconds) {
  std::size_t count = sources->list.size();
  if (sources->ends.size() < count + 2) sources->ends.resize(count + 2);
  pollfd* ends = sources->ends.data();
  // A negative descriptor is skipped by poll.
  ends[0] = pollfd{displayFd, POLLIN, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const PauseSource& source = sources->list[i];
    ends[i + 1] = pollfd{source.descriptor(source.data), POLLIN, 0};
  }
  ends[count + 1] = pollfd{stopSignalFd(), POLLIN, 0};
  WaitResult result{};
  if (poll(ends, static_cast<nfds_t>(count + 2), milliseconds) <= 0) return result;
  result.displayEvents = ends[0].revents;
  result.stopSignal = ends[count + 1].revents != 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ends[i + 1].revents) continue;
    const PauseSource& source = sources->list[i];
    if (noteReport(visibility, source.cause, source.follow(source.data))) result.seenAgain = true;
  }
  return result;
}
