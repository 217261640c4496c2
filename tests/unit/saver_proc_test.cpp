// The window procedure: seeding, the clock origin, the life of the scene and
// its drawing surface, and the failure paths.
#include "shell/saver_proc.h"

#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "platform/headless/surfaceless_backend.h"
#include "platform/non_windows/saver_window.h"
#include "platform/opengl.h"
#include "render/puff_texture.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "shell/frame_cycle.h"
#include "base/random.h"
#include "shell/scene.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"
#include "platform/common/shared_state.h"
#include "base/wall_clock.h"
#include "platform/common/draw_digest.h"
#include "fresh_record.h"
#include "platform/non_windows/backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The seed's exact value is the stored digests' and the traces' to judge;
// here, what it must do for any value: the same moment and process give the
// same seed, and each of them apart gives another, also for dates whose
// arithmetic wraps past 32 bits (a seed that saturated or dropped the high
// part would repeat there).
TEST(SaverSeed, EachMomentAndProcessGetsItsOwn) {
  EXPECT_EQ(saverSeed(1700000000u, 123, 42), saverSeed(1700000000u, 123, 42));
  struct Axis {
    const char* what;
    uint32_t (*seedAt)(uint32_t step);
    uint32_t steps;
  };
  const Axis axes[] = {
      {"process ids in one millisecond", [](uint32_t k) { return saverSeed(1700000000u, 123, k); }, 1u << 16},
      {"milliseconds of one second", [](uint32_t k) { return saverSeed(1700000000u, k, 42); }, 1000},
      {"seconds from 2023 on", [](uint32_t k) { return saverSeed(1700000000u + k, 123, 42); }, 1u << 16},
      {"seconds up to 2106", [](uint32_t k) { return saverSeed(0xffffffffu - k, 999, 0xffffffffu); }, 1u << 16},
  };
  for (const Axis& axis : axes) {
    std::vector<uint32_t> seeds;
    for (uint32_t k = 0; k < axis.steps; ++k) seeds.push_back(axis.seedAt(k));
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end()) << "a seed repeats over " << axis.what;
  }
}

TEST(ScreenSaverProc, CreationSeedsFromClockAndProcessId) {
  resetProcessState();
  // With a failing scene allocation creation stops right after seeding.
  failAllocationAt(1);
  setVirtualClock(1700000000123ull);
  setProcessIdOverride(77);
  HWND window = createSaverWindow(headlessBackend(), 32, 32);
  failAllocationAt(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(rand15State(), saverSeed(1700000000u, 123, 77));
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  EXPECT_FALSE(deliverTick(window)) << "no scene means no timer";
  destroySaverWindow(window);
  EXPECT_EQ(liveAllocationCount(), 0);
}

TEST(ScreenSaverProc, StartTimeIsKeptByALaterCreation) {
  resetProcessState();
  {
    SaverRun first(32, 32, 1700000000000ull);
    EXPECT_DOUBLE_EQ(startTime, 1700000000.0);
    first.tick();
  }
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  SaverRun second(32, 32, 1700000005500ull);
  EXPECT_DOUBLE_EQ(startTime, 1700000000.0);
  EXPECT_DOUBLE_EQ(elapsedSeconds(), 5.5);
}

TEST(ScreenSaverProc, RunsTicksAndTearsDownWithNothingLeft) {
  resetProcessState();
  {
    SaverRun run(64, 48);
    ASSERT_NE(currentSaver().activeScene, nullptr);
    EXPECT_NE(currentSaver().activeScene->renderContext, nullptr);
    EXPECT_EQ(currentSaver().activeScene->width, 64.0f);
    EXPECT_EQ(currentSaver().activeScene->height, 48.0f);
    for (int i = 0; i < 5; ++i) run.tick();
    EXPECT_EQ(currentSaver().activeScene->swirls->frameCount, 5);
  }
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  EXPECT_EQ(liveAllocationCount(), 0);
}

// A backend on which no pixel format and no context can be had.
static int noFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR*) { return 0; }
static bool noSet(PlatformWindow*, int) { return false; }
static void* noContext(PlatformWindow*) { return nullptr; }
static bool noCurrent(PlatformWindow*, void*) { return false; }
static void noDelete(void*) {}
static bool noSwap(PlatformWindow*) { return false; }
static bool noRead(PlatformWindow*, uint8_t*) { return false; }
static void noDestroy(PlatformWindow*) {}
static const char* noError() { return "test backend"; }
static const SurfaceBackend kNoContextBackend = {"none",    noFormat, noSet,  noContext, noCurrent,
                                                 noDelete,  noSwap,   noRead, noDestroy, noError};

TEST(ScreenSaverProc, WithoutARenderingContextTicksDrawNothingAndTeardownIsClean) {
  resetProcessState();
  setVirtualClock(1700000000000ull);
  HWND window = createSaverWindow(&kNoContextBackend, 32, 32);
  ASSERT_NE(currentSaver().activeScene, nullptr);
  EXPECT_EQ(currentSaver().activeScene->renderContext, nullptr);
  EXPECT_NE(currentSaver().activeScene->swirls, nullptr) << "the swirls are still built";
  for (int i = 1; i <= 3; ++i) {
    setVirtualClock(1700000000000ull + 20 * i);
    EXPECT_TRUE(deliverTick(window));
  }
  EXPECT_EQ(currentSaver().activeScene->swirls->frameCount, 0) << "nothing is stepped";
  destroySaverWindow(window);
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  EXPECT_EQ(liveAllocationCount(), 0);
}

// One saver window per saver, as Windows' library keeps one per process; a
// test that fails with one still there must not leave the next test without.
TEST(SaverWindow, OnePerSaverAndTheTestsResetEndsOneLeftBehind) {
  resetProcessState();
  setVirtualClock(1700000000000ull);
  HWND first = createSaverWindow(&kNoContextBackend, 32, 32);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(createSaverWindow(&kNoContextBackend, 32, 32), nullptr);
  SaverState other;
  makeSaverCurrent(&other);
  HWND second = createSaverWindow(&kNoContextBackend, 32, 32);
  EXPECT_NE(second, nullptr) << "another saver has a window of its own";
  destroySaverWindow(second);
  makeSaverCurrent(first->saver);
  resetProcessState();  // `first` left behind
  EXPECT_EQ(currentSaver().activeScene, nullptr);
  EXPECT_EQ(liveAllocationCount(), 0) << "the window left behind is destroyed, its scene freed";
  HWND next = createSaverWindow(&kNoContextBackend, 32, 32);
  ASSERT_NE(next, nullptr);
  destroySaverWindow(next);
}

TEST(ScreenSaverProc, OtherMessagesLeaveTheSceneAlone) {
  resetProcessState();
  SaverRun run(32, 32);
  run.tick();
  SceneState* scene = currentSaver().activeScene;
  int frames = scene->swirls->frameCount;
  for (UINT message : {0x000Fu /* paint */, 0x0014u /* erase */, 0x0100u /* key */})
    EXPECT_EQ(ScreenSaverProc(run.window, message, 0, 0), 0);
  EXPECT_EQ(currentSaver().activeScene, scene);
  EXPECT_EQ(scene->swirls->frameCount, frames);
}

// A host that follows a resize makes the saver window again; the new
// context must have the puff texture too, the same atlas, without drawing
// the generator again.
TEST(ScreenSaverProc, AWindowMadeAgainUploadsTheSameTextureIntoItsContext) {
  resetProcessState();
  {
    SaverRun first(32, 32);
    first.tick();
  }
  ASSERT_FALSE(currentSaver().texturePending);
  const PuffTexture& texture = currentSaver().puffTexture;
  std::vector<uint8_t> atlas(texture.atlas, texture.atlas + sizeof texture.atlas);
  SaverRun second(48, 40, 1700000001000ull);
  uint32_t seeded = rand15State();
  ASSERT_NE(currentSaver().activeScene->renderContext, nullptr);
  GLint width = 0;
  EXPECT_TRUE(glIsTexture(texture.textureName));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, kAtlasSize);
  EXPECT_EQ(std::vector<uint8_t>(texture.atlas, texture.atlas + sizeof texture.atlas), atlas);
  EXPECT_EQ(rand15State(), seeded) << "uploading draws nothing";
}

// Tests stand for a new process through one reset of each record. A run of
// another preset changes every field (the layers' part too, kept in the
// record once another saver is current); the reset makes the record equal
// to a value-initialised one, whatever fields it has.
TEST(SaverState, OneResetMakesTheRecordAsANewProcessHasIt) {
  resetSaverState();
  SaverState& first = currentSaver();
  first.presetName = "rgb";
  SaverRun run(32, 32, 1700000000000ull);
  run.tick();
  run.tick();
  SceneState* held = first.activeScene;
  ASSERT_NE(held, nullptr);
  SaverState other;
  makeSaverCurrent(&other);
  EXPECT_FALSE(sameAsFresh(first));
  makeSaverCurrent(&first);

  resetSaverState();
  EXPECT_EQ(&currentSaver(), &first);
  makeSaverCurrent(&other);  // the layers' part into the record
  EXPECT_TRUE(sameAsFresh(first));
  makeSaverCurrent(&first);

  // The reset frees nothing: the run still ends its scene itself.
  first.activeScene = held;
  run.destroy();
  EXPECT_EQ(liveAllocationCount(), 0);
}

// The shared layer's record after a run that used every part of it: a
// window left behind, the virtual and the real clock, the process id
// override, the digest and the arrays it watched.
TEST(SharedState, OneResetMakesTheRecordAsANewProcessHasIt) {
  resetProcessState();
  useRealClock();
  readWallClock();
  enableDrawDigest();
  SaverRun run(32, 32, 1700000000000ull, 99);
  run.tick();
  run.tick();
  EXPECT_FALSE(sameAsFresh(sharedState));
  run.window = nullptr;  // left behind

  resetSharedLayer();
  EXPECT_TRUE(sameAsFresh(sharedState));
  EXPECT_EQ(liveAllocationCount(), 0) << "the window left behind is destroyed, its scene freed";
}
