// The saver's creation with its n-th allocation failing, for every n from
// the first to the last: each run draws what it could build (or nothing),
// keeps every value finite, answers messages, and leaves nothing behind.
#include "base/allocation.h"
#include "shell/saver_proc.h"
#include "shell/scene.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <gtest/gtest.h>

namespace {

const UINT kPaint = 0x000F;

Swirl* firstSwirl() { return currentSaver().activeScene ? currentSaver().activeScene->swirls : nullptr; }

int swirlCount() {
  int count = 0;
  for (Swirl* s = firstSwirl(); s; s = s->next) ++count;
  return count;
}

// One whole life with the n-th allocation failing (0: none fails); how
// many swirls it had.
int runWithFailureAt(long n) {
  resetProcessState();
  failAllocationAt(n);
  int swirls = 0;
  {
    SaverRun run(48, 32);
    failAllocationAt(0);
    swirls = swirlCount();
    for (Swirl* s = firstSwirl(); s; s = s->next) clearDrawArrays(s);
    for (int frame = 0; frame < 3; ++frame) {
      run.tick();
      for (Swirl* s = firstSwirl(); s; s = s->next)
        EXPECT_TRUE(swirlValuesFinite(s)) << "frame " << frame;
    }
    // Whatever was built, the window procedure still answers.
    EXPECT_EQ(ScreenSaverProc(run.window, kPaint, 0, 0), 0);
    EXPECT_EQ(ScreenSaverProc(run.window, WM_TIMER, 1, 0), 0);
  }
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  EXPECT_EQ(liveAllocationCount(), 0) << "everything allocated is released";
  return swirls;
}

TEST(AllocationSweep, EveryFailingAllocationOfCreationEndsCleanly) {
  long before = allocationsAsked();
  int fullSwirls = runWithFailureAt(0);
  long creation = allocationsAsked() - before;
  ASSERT_GT(creation, 1);
  ASSERT_GT(fullSwirls, 0);
  for (long n = 1; n <= creation; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(creation));
    int swirls = runWithFailureAt(n);
    // The scene is the first record: without it there is nothing; any later
    // failure costs exactly the swirl being built.
    EXPECT_EQ(swirls, n == 1 ? 0 : fullSwirls - 1);
    if (HasFailure()) return;  // one report is enough to find the fault
  }
}

}  // namespace
