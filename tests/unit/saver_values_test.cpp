// Several savers in one process, each its own record, drawing on its own
// surface and context one frame at a time: each draws exactly what it draws
// alone, whatever the others do between its frames.
#include "base/allocation.h"
#include "platform/common/draw_digest.h"
#include "platform/common/shared_state.h"
#include "platform/common/virtual_clock.h"
#include "platform/headless/surfaceless_backend.h"
#include "platform/non_windows/process_id.h"
#include "platform/non_windows/saver_window.h"
#include "shell/saver_state.h"
#include "test_surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct SaverSetup {
  const char* preset;
  int width, height;
  uint64_t startMs;
  uint32_t pid;
  int tickMs;
};

// One saver of the test: its record, window, clock and running digest, and
// the digest after each of its frames.
struct Saver {
  SaverSetup setup;
  std::unique_ptr<SaverState> record{new SaverState{}};
  HWND window = nullptr;
  uint64_t clockMs = 0;
  uint64_t digest = kDigestStart;
  std::vector<uint64_t> frames;
};

void create(Saver* saver, const SaverSetup& setup) {
  saver->setup = setup;
  saver->clockMs = setup.startMs;
  saver->record->presetName = setup.preset;
  makeSaverCurrent(saver->record.get());
  setVirtualClock(saver->clockMs);
  setProcessIdOverride(setup.pid);
  saver->window = createSaverWindow(headlessBackend(), setup.width, setup.height);
  ASSERT_NE(saver->window, nullptr);
}

// The digest is the process's one: each saver's own is put in for its frame.
void frame(Saver* saver) {
  saver->clockMs += static_cast<uint64_t>(saver->setup.tickMs);
  setVirtualClock(saver->clockMs);
  sharedState.digest = saver->digest;
  EXPECT_TRUE(deliverTick(saver->window));
  saver->digest = drawDigest();
  saver->frames.push_back(saver->digest);
}

std::vector<uint8_t> picture(Saver* saver) {
  std::vector<uint8_t> pixels(static_cast<size_t>(saver->setup.width) * saver->setup.height * 4);
  EXPECT_TRUE(readPresentedFrame(saver->window, pixels.data()));
  return pixels;
}

void destroy(Saver* saver) {
  if (saver->window) destroySaverWindow(saver->window);
  saver->window = nullptr;
}

const int kFrames = 24;
// Different presets, sizes, seeds and frame steps, so that any state one
// leaks into the other shows.
const SaverSetup kFirst = {"water", 48, 40, 1700000000123ull, 4242, 20};
const SaverSetup kSecond = {"rgb", 40, 56, 1700000321456ull, 977, 33};
const SaverSetup kThird = {"insane", 32, 32, 1700000777000ull, 5, 20};

struct Alone {
  std::vector<uint64_t> frames;
  std::vector<uint8_t> picture;
};

Alone runAlone(const SaverSetup& setup) {
  resetProcessState();
  enableDrawDigest();
  Saver saver;
  create(&saver, setup);
  for (int k = 0; k < kFrames; ++k) frame(&saver);
  Alone alone{saver.frames, picture(&saver)};
  destroy(&saver);
  return alone;
}

TEST(SaverValues, TwoInterleavedAndAThirdBetweenDrawAsEachAlone) {
  Alone first = runAlone(kFirst);
  Alone second = runAlone(kSecond);
  ASSERT_NE(first.frames, second.frames);

  resetProcessState();
  enableDrawDigest();
  Saver a, b, c;
  create(&a, kFirst);
  frame(&a);
  create(&b, kSecond);
  long asked = allocationsAsked();
  for (int k = 1; k < kFrames; ++k) {
    frame(&a);
    frame(&b);
    if (k == kFrames / 2) {
      create(&c, kThird);  // between their frames: created, drawn, gone
      frame(&c);
      frame(&c);
      destroy(&c);
      asked = allocationsAsked();
    }
  }
  frame(&b);
  EXPECT_EQ(allocationsAsked(), asked) << "a frame allocates nothing";
  EXPECT_EQ(a.frames, first.frames);
  EXPECT_EQ(b.frames, second.frames);
  EXPECT_EQ(picture(&a), first.picture);
  EXPECT_EQ(picture(&b), second.picture);
  destroy(&a);
  destroy(&b);
  EXPECT_EQ(liveAllocationCount(), 0);
}

// A process that holds one saver never makes another current: its first
// record is the state, and a window's turn changes nothing of it.
TEST(SaverValues, TheProcessRecordIsCurrentUntilAnotherIsMade) {
  resetProcessState();
  SaverState* first = &currentSaver();
  SaverRun run(32, 32);
  run.tick();
  EXPECT_EQ(&currentSaver(), first);
  EXPECT_NE(first->activeScene, nullptr);
  SaverState other;
  makeSaverCurrent(&other);
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  run.tick();  // its window's turn makes its own saver current again
  EXPECT_EQ(&currentSaver(), first);
}

}  // namespace
