// The per-frame cost of one swirl: the motion of a full pool of puffs and
// the filling of its draw arrays, for one emitter ("water") and 64 ("insane").
// Compare the two as a ratio; absolute times depend on the machine.
#include "platform/linux/host_clock.h"
#include "render/puff_drawing.h"
#include "shell/allocation.h"
#include "shell/clock.h"
#include "shell/random.h"
#include "shell/scene.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

Swirl* warmSwirl(int emitters, uint64_t* clockMs) {
  startTime = 1000.0;
  *clockMs = 1000000;
  setVirtualClock(*clockMs);
  seedRand15(99);
  Swirl* swirl = createSwirl(emitters, 8, 1000.0f, 0.5f, 1.0);
  for (int frame = 0; frame < 400; ++frame) {
    *clockMs += 20;
    setVirtualClock(*clockMs);
    moveSwirl(swirl);
  }
  return swirl;
}

void freeSwirl(Swirl* swirl) {
  destroySwirl(swirl);
  releaseRecord(swirl);
}

void BM_UpdatePuffs(benchmark::State& state) {
  uint64_t clockMs = 0;
  Swirl* swirl = warmSwirl(static_cast<int>(state.range(0)), &clockMs);
  static PuffStore snapshot;  // 700 KB: not on the stack
  snapshot = *swirl->puffs;
  for (auto _ : state) {
    state.PauseTiming();
    *swirl->puffs = snapshot;
    state.ResumeTiming();
    updatePuffs(swirl, swirl->puffs);
    benchmark::DoNotOptimize(swirl->puffs->batches[0].x[0]);
  }
  freeSwirl(swirl);
}
BENCHMARK(BM_UpdatePuffs)->Arg(1)->Arg(64);

void BM_FillPuffArrays(benchmark::State& state) {
  uint64_t clockMs = 0;
  Swirl* swirl = warmSwirl(static_cast<int>(state.range(0)), &clockMs);
  SceneState scene{nullptr, nullptr, 1280, 720, nullptr};
  static PuffStore snapshot;  // 700 KB: not on the stack
  snapshot = *swirl->puffs;
  for (auto _ : state) {
    state.PauseTiming();
    *swirl->puffs = snapshot;
    state.ResumeTiming();
    benchmark::DoNotOptimize(fillPuffArrays(&scene, swirl, swirl->puffs, 1.0f));
  }
  freeSwirl(swirl);
}
BENCHMARK(BM_FillPuffArrays)->Arg(1)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
