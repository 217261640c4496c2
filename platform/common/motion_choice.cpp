// WISPS_MOTION, read once at start.
#include "platform/common/motion_choice.h"

#include "sim/puff_motion.h"

#include <cstdio>
#include <cstdlib>

// Sets the motion path from the environment: an unset or empty variable takes the best path
// silently, while an unknown or unavailable name prints its line and falls through to the same
// choice at the end.
void chooseMotionPath() {
  const char* named = std::getenv("WISPS_MOTION");
  MotionPath best = bestMotionPath();
  if (!named || !*named) {
    selectMotionPath(best);
    return;
  }
  MotionPath path = best;
  if (!motionPathFromName(named, &path)) {
    std::fprintf(stderr, "wisps: WISPS_MOTION: no such motion path (scalar, sse2, avx2, avx512); using %s\n",
                 motionPathName(best));
  } else if (!selectMotionPath(path)) {
    std::fprintf(stderr, "wisps: WISPS_MOTION=%s: not available on this processor or build; using %s\n",
                 motionPathName(path), motionPathName(best));
  } else {
    // A true result means the named path is already selected, so the fallback must be skipped.
    return;
  }
  selectMotionPath(best);
}
