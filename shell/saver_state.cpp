// The saver records: the process's first, the one in use, and the switch
// between them.
#include "shell/saver_state.h"

#include "base/clock.h"
#include "base/random.h"

namespace {

// The window procedure is called by name, with no data of its own, so the
// record in use is found here; a process that holds one saver only has this.
SaverState processSaver;
SaverState* inUse = &processSaver;

void keepLayersPart(SaverState* saver) {
  saver->randomState = rand15State();
  saver->startTime = startTime;
  saver->motionChoice = motionChoice();
}

void loadLayersPart(const SaverState* saver) {
  seedRand15(saver->randomState);
  startTime = saver->startTime;
  restoreMotionChoice(saver->motionChoice);
}

}  // namespace

SaverState& currentSaver() { return *inUse; }

void makeSaverCurrent(SaverState* saver) {
  if (saver == inUse) return;
  keepLayersPart(inUse);
  inUse = saver;
  loadLayersPart(saver);
}

void resetSaverState() {
  // The record in use may be a test's, gone already: it is not written.
  inUse = &processSaver;
  processSaver = SaverState{};
  loadLayersPart(inUse);
}
