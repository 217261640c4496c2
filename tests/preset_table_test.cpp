// The preset table and the scene build: which swirls, in which list order,
// and where "random" takes its draw.
#include "shell/preset_table.h"

#include "base/allocation.h"
#include "base/random.h"
#include "shell/saver_proc.h"
#include "shell/scene.h"
#include "sim/attractor.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Built {
  int emitterCount;
  int colourMode;
  float puffGrowthRate;
  float attractorSpeed;
  double brightness;
};

// A scene record on the surface, made the active scene, as creation does.
SceneState* activeSceneOn(const TestSurface& surface) {
  SceneState* scene = static_cast<SceneState*>(allocateRecord(sizeof(SceneState)));
  scene->deviceContext = surface.deviceContext;
  scene->renderContext = surface.renderContext;
  saverState.activeScene = scene;
  return scene;
}

// Builds the named preset on a real context; the list from its head.
std::vector<Built> buildNamed(const char* name) {
  TestSurface surface(64, 48);
  saverState.presetName = name;
  SceneState* scene = activeSceneOn(surface);
  buildPreset(surface.window, scene);
  std::vector<Built> list;
  for (Swirl* s = scene->swirls; s; s = s->next)
    list.push_back(Built{s->emitterCount, s->colourMode, s->puffGrowthRate,
                         s->attractor->speed, s->brightness});
  destroyScene();
  return list;
}

void expectRow(const std::vector<Built>& list, const std::vector<Built>& expected) {
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE("list position " + std::to_string(i));
    EXPECT_EQ(list[i].emitterCount, expected[i].emitterCount);
    EXPECT_EQ(list[i].colourMode, expected[i].colourMode);
    EXPECT_EQ(list[i].puffGrowthRate, expected[i].puffGrowthRate);
    EXPECT_EQ(list[i].attractorSpeed, expected[i].attractorSpeed);
    EXPECT_EQ(list[i].brightness, expected[i].brightness);
  }
}

}  // namespace

TEST(PresetTable, EveryRowBuildsItsSwirlsLastCreatedFirst) {
  struct Case {
    const char* name;
    std::vector<Built> listOrder;
  };
  const Built water{1, 2, 100, 2.0f, 2.0};
  const Built classic{5, 8, 10000, 1.0f, 1.0};
  const std::vector<Case> cases = {
      {"water", std::vector<Built>(9, water)},
      {"fire", {{12, 6, 10000, 0.0f, 1.0}}},
      {"psychedelic", {{10, 9, 200, 2.0f, 1.0}}},
      {"rgb", {{3, 2, 100, 0.8f, 1.0}, {3, 4, 100, 0.8f, 1.0}, {3, 0, 100, 0.8f, 1.0}}},
      {"binary", {{16, 8, 1000, 1.5f, 1.0}, {16, 8, 1000, 0.5f, 1.0}}},
      {"classic", {classic}},
      {"insane", {{64, 8, 1000, 0.5f, 0.5}}},
      {"Water", {classic}},  // comparison is case-sensitive; no row: the default row
      {"nonsense", {classic}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRow(buildNamed(c.name), c.listOrder);
  }
  EXPECT_EQ(liveAllocationCount(), 0);
}

TEST(PresetTable, MissingOrEmptyNameBuildsWaterAndSetsIt) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(buildNamed(name).size(), 9u);
    EXPECT_STREQ(saverState.presetName, "water");
  }
}

TEST(PresetTable, RandomDrawsItsSelectorBeforeAnySwirl) {
  seedRand15(2024);
  int selector = rand15() % 6;
  uint32_t afterSelector = rand15State();
  seedRand15(2024);
  EXPECT_EQ(presetSelector("random"), selector);
  EXPECT_EQ(rand15State(), afterSelector);

  // The build starts from the state after that draw: the first swirl's
  // time offset is the second value of the sequence.
  seedRand15(2024);
  rand15();
  double expectedOffset = uniformRandom(0, 300);
  seedRand15(2024);
  TestSurface surface(32, 32);
  saverState.presetName = "random";
  SceneState* scene = activeSceneOn(surface);
  buildPreset(surface.window, scene);
  Swirl* first = scene->swirls;
  while (first->next) first = first->next;  // the list ends with the first built
  EXPECT_EQ(first->timeOffset, expectedOffset);
  destroyScene();
}

TEST(PresetTable, RandomNeverPicksInsaneAndCoversSixRows) {
  int seen[6] = {0};
  seedRand15(1);
  for (int i = 0; i < 6000; ++i) {
    int selector = presetSelector("random");
    ASSERT_GE(selector, 0);
    ASSERT_LE(selector, 5);
    seen[selector]++;
  }
  for (int count : seen) EXPECT_GT(count, 800);
}

TEST(Scene, AFailedSwirlLeavesASmallerSceneAndNothingLeaked) {
  // Swirl records allocate 67 blocks each: record, store, attractor, 64 emitters.
  for (long failing : {1L, 2L, 3L, 4L, 40L, 67L}) {
    SCOPED_TRACE(failing);
    TestSurface surface(32, 32);
    saverState.presetName = "water";
    SceneState* scene = activeSceneOn(surface);
    failAllocationAt(67 * 4 + failing);  // inside the fifth swirl
    buildPreset(surface.window, scene);
    failAllocationAt(0);
    int count = 0;
    for (Swirl* s = scene->swirls; s; s = s->next) ++count;
    EXPECT_EQ(count, 8);
    destroyScene();
    EXPECT_EQ(liveAllocationCount(), 0);
  }
}
