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
  double timeOffset;  // the swirl's first draw
};

// A scene record on the surface, made the active scene, as creation does.
SceneState* activeSceneOn(const TestSurface& surface) {
  SceneState* scene = static_cast<SceneState*>(allocateRecord(sizeof(SceneState)));
  scene->deviceContext = surface.deviceContext;
  scene->renderContext = surface.renderContext;
  currentSaver().activeScene = scene;
  return scene;
}

// Builds the named preset on a real context from seed 2024; the list from
// its head, and the generator's state after the build.
std::vector<Built> buildNamed(const char* name, uint32_t* stateAfter = nullptr) {
  TestSurface surface(64, 48);
  currentSaver().presetName = name;
  seedRand15(2024);
  SceneState* scene = activeSceneOn(surface);
  buildPreset(surface.window, scene);
  if (stateAfter) *stateAfter = rand15State();
  std::vector<Built> list;
  for (Swirl* s = scene->swirls; s; s = s->next)
    list.push_back(Built{s->emitterCount, s->colourMode, s->puffGrowthRate,
                         s->attractor->speed, s->brightness, s->timeOffset});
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
    EXPECT_EQ(list[i].timeOffset, expected[i].timeOffset);
  }
}

}  // namespace

// Known builds, printed once (%.17g for the offsets) from the saver as it
// stood at commit eaeb8ce, seed 2024: what each name builds in list order
// (last created first), each swirl's time offset, and the generator's state
// after the whole build, which counts every draw of it.
TEST(PresetTable, EveryNameBuildsItsKnownSwirlsLastCreatedFirst) {
  struct Case {
    const char* name;
    std::vector<Built> listOrder;
    uint32_t stateAfter;
  };
  const Built classic{5, 8, 10000, 1.0f, 1.0, 60.866115298928797};
  const std::vector<Case> cases = {
      {"water",
       {{1, 2, 100, 2.0f, 2.0, 35.724967192602314},
        {1, 2, 100, 2.0f, 2.0, 83.297219763786742},
        {1, 2, 100, 2.0f, 2.0, 269.26480910672325},
        {1, 2, 100, 2.0f, 2.0, 220.55726798303172},
        {1, 2, 100, 2.0f, 2.0, 244.01379436628315},
        {1, 2, 100, 2.0f, 2.0, 187.27683339945676},
        {1, 2, 100, 2.0f, 2.0, 128.67213965269937},
        {1, 2, 100, 2.0f, 2.0, 149.85808893093662},
        {1, 2, 100, 2.0f, 2.0, 60.866115298928797}},
       0xeb410c5bu},
      {"fire", {{12, 6, 10000, 0.0f, 1.0, 60.866115298928797}}, 0xe31dfb73u},
      {"psychedelic", {{10, 9, 200, 2.0f, 1.0, 60.866115298928797}}, 0xe31dfb73u},
      {"rgb",
       {{3, 2, 100, 0.8f, 1.0, 128.67213965269937},
        {3, 4, 100, 0.8f, 1.0, 149.85808893093662},
        {3, 0, 100, 0.8f, 1.0, 60.866115298928797}},
       0x19f107d5u},
      {"binary",
       {{16, 8, 1000, 1.5f, 1.0, 149.85808893093662},
        {16, 8, 1000, 0.5f, 1.0, 60.866115298928797}},
       0x86169832u},
      {"classic", {classic}, 0xe31dfb73u},
      {"insane", {{64, 8, 1000, 0.5f, 0.5, 60.866115298928797}}, 0xe31dfb73u},
      {"Water", {classic}, 0xe31dfb73u},  // comparison is case-sensitive; no row: the default row
      {"nonsense", {classic}, 0xe31dfb73u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t stateAfter = 0;
    expectRow(buildNamed(c.name, &stateAfter), c.listOrder);
    EXPECT_EQ(stateAfter, c.stateAfter);
  }
  EXPECT_EQ(liveAllocationCount(), 0);
}

TEST(PresetTable, MissingOrEmptyNameBuildsWaterAndSetsIt) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(buildNamed(name).size(), 9u);
    EXPECT_STREQ(currentSaver().presetName, "water");
  }
}

// Known values from the same run as above: the first seeds to give each
// selector, and "random" from seed 2024, which picks water one draw later.
TEST(PresetTable, RandomDrawsItsSelectorBeforeAnySwirl) {
  struct Case {
    uint32_t seed;
    int selector;
    uint32_t stateAfter;  // one draw
  };
  const Case cases[] = {
      {1u, 5, 0x0029e2c0u}, {2u, 3, 0x002d26bdu}, {3u, 0, 0x00306abau},
      {6u, 4, 0x003a36b1u}, {7u, 1, 0x003d7aaeu}, {9u, 2, 0x004402a8u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    seedRand15(c.seed);
    EXPECT_EQ(presetSelector("random"), c.selector);
    EXPECT_EQ(rand15State(), c.stateAfter);
  }

  // Water's swirls, every offset drawn one step further on than water's own.
  uint32_t stateAfter = 0;
  const std::vector<Built> built = buildNamed("random", &stateAfter);
  expectRow(built, {{1, 2, 100, 2.0f, 2.0, 197.12820825830866},
                    {1, 2, 100, 2.0f, 2.0, 161.12857448042237},
                    {1, 2, 100, 2.0f, 2.0, 200.34180730613116},
                    {1, 2, 100, 2.0f, 2.0, 28.14416943876461},
                    {1, 2, 100, 2.0f, 2.0, 192.70607623523668},
                    {1, 2, 100, 2.0f, 2.0, 162.84981841486862},
                    {1, 2, 100, 2.0f, 2.0, 201.55949583422347},
                    {1, 2, 100, 2.0f, 2.0, 132.57240516373182},
                    {1, 2, 100, 2.0f, 2.0, 41.584521011993772}});
  EXPECT_EQ(stateAfter, 0xaabca5b2u);
  EXPECT_STREQ(currentSaver().presetName, "random");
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
    currentSaver().presetName = "water";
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
