// The per-frame cost of the swirls, as ratios within one run:
//   Motion/PATH/N   the motion of a full pool (3600 live puffs) pulled by N
//                   emitters, on each motion path the processor has; the
//                   counter vs_scalar is the scalar path's time over this one's
//   Frame/PRESET    every swirl of the preset moved and its arrays filled
// Absolute times depend on the machine; build with -DWISPS_BENCH=ON.
#include "base/allocation.h"
#include "base/clock.h"
#include "base/random.h"
#include "platform/common/virtual_clock.h"
#include "platform/non_windows/process_id.h"
#include "render/puff_drawing.h"
#include "shell/preset_table.h"
#include "shell/scene.h"
#include "sim/emitter.h"
#include "sim/puff_motion.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"
#include "shell/saver_state.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kEmitterCounts[] = {1, 12, 64};

Swirl* warmSwirl(int emitters, uint64_t* clockMs) {
  startTime = 1000.0;
  *clockMs = 1000000;
  setVirtualClock(*clockMs);
  seedRand15(99);
  Swirl* swirl =
      createSwirl(emitters, kColourCycle4500ms, 1000.0f, 0.5f, 1.0);
  for (int frame = 0; frame < 400; ++frame) {
    *clockMs += 20;
    setVirtualClock(*clockMs);
    moveSwirl(swirl);
  }
  return swirl;
}

// Every slot live, near the emitters and slow: the pool a long run at full
// emission holds, whatever retired early on the way here.
void fillPool(const Swirl* swirl, PuffStore* store) {
  for (int i = 0; i < kPuffCount; ++i) {
    PuffBatch& batch = store->batches[i / kPuffSlots];
    int j = i % kPuffSlots;
    const float* near = swirl->emitters[i % swirl->emitterCount]->position;
    batch.x[j] = near[0] + (rand15() - 16384) / 64.0f;
    batch.y[j] = near[1] + (rand15() - 16384) / 64.0f;
    batch.z[j] = near[2] + (rand15() - 16384) / 64.0f;
    batch.velocityX[j] = (rand15() - 16384) / 32.0f;
    batch.velocityY[j] = (rand15() - 16384) / 32.0f;
    batch.velocityZ[j] = (rand15() - 16384) / 32.0f;
    batch.dead[j] = 0;
  }
}

void freeSwirl(Swirl* swirl) {
  destroySwirl(swirl);
  releaseRecord(swirl);
}

// Seconds per motion step, by emitter count, of the scalar path.
std::map<int, double>& scalarSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

void BM_Motion(benchmark::State& state, MotionPath path) {
  int emitters = static_cast<int>(state.range(0));
  uint64_t clockMs = 0;
  Swirl* swirl = warmSwirl(emitters, &clockMs);
  fillPool(swirl, swirl->puffs);
  PullField field = gatherPullField(swirl, 42.5 / (swirl->frameCount / swirl->time));
  static PuffStore snapshot;  // 700 KB: not on the stack
  snapshot = *swirl->puffs;
  double total = 0;
  for (auto _ : state) {
    *swirl->puffs = snapshot;  // restored outside the timed part
    auto start = std::chrono::steady_clock::now();
    movePuffsOn(path, field, swirl->puffs);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(swirl->puffs->batches[0].x[0]);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  double perStep = total / static_cast<double>(state.iterations());
  if (path == MotionPath::Scalar) scalarSeconds()[emitters] = perStep;
  auto scalar = scalarSeconds().find(emitters);
  if (scalar != scalarSeconds().end())
    state.counters["vs_scalar"] = scalar->second / perStep;
  state.counters["ns_per_pull"] = perStep * 1e9 / (kPuffCount * static_cast<double>(emitters));
  freeSwirl(swirl);
}

void BM_Frame(benchmark::State& state, const char* preset) {
  startTime = 1000.0;
  uint64_t clockMs = 1000000;
  setVirtualClock(clockMs);
  seedRand15(7);
  PresetRow row = presetRow(presetSelector(preset));
  std::vector<Swirl*> swirls;
  for (int i = 0; i < row.swirlCount; ++i) {
    const SwirlValues& v = row.swirls[i];
    swirls.push_back(createSwirl(v.emitterCount, v.colourMode, v.puffGrowthRate, v.attractorSpeed,
                                 v.brightness));
  }
  SceneState scene{nullptr, nullptr, 1280, 720, nullptr};
  for (auto _ : state) {
    clockMs += 20;
    setVirtualClock(clockMs);
    for (Swirl* swirl : swirls) {
      moveSwirl(swirl);
      benchmark::DoNotOptimize(fillPuffArrays(PuffViewport{scene.width, scene.height}, swirl, swirl->puffs, 1.0f));
    }
  }
  for (Swirl* swirl : swirls) freeSwirl(swirl);
}

// Scalar first at each count, so that every other path's ratio can be had.
int registerBenchmarks() {
  for (MotionPath path : {MotionPath::Scalar, MotionPath::Sse2, MotionPath::Avx2, MotionPath::Avx512}) {
    if (!motionPathAvailable(path)) continue;
    std::string name = std::string("Motion/") + motionPathName(path);
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), BM_Motion, path);
    for (int count : kEmitterCounts) bench->Arg(count);
    bench->UseManualTime()->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Frame/water", BM_Frame, "water")->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Frame/insane", BM_Frame, "insane")->Unit(benchmark::kMicrosecond);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
