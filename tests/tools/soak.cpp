// Long runs without OpenGL: every preset's swirls moved and their draw
// arrays filled for N virtual frames, checking that no value ever turns
// non-finite, that smoke keeps coming, and that memory stays flat.
//   soak FRAMES [PRESET...]    (default: every preset)
#include "platform/common/virtual_clock.h"
#include "render/puff_drawing.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "shell/preset_table.h"
#include "base/random.h"
#include "shell/scene.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"
#include "test_surface.h"
#include "shell/saver_state.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const kPresets[] = {"water", "fire",    "psychedelic", "rgb",
                                "binary", "classic", "insane",      "random"};
const long kCheckEvery = 500;   // a full finite check costs a frame's motion
// A swirl whose emitter passes close by its attractor retires every new
// puff as too fast for a while; longer than this without smoke is a fault.
const long kLongestDarkFrames = 3000;

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int livePuffs(const Swirl* swirl) {
  int live = 0;
  for (const PuffBatch& batch : swirl->puffs->batches)
    for (int slot = 0; slot < kPuffSlots; ++slot) live += batch.dead[slot] == 0;
  return live;
}

std::vector<Swirl*> buildSwirls(const char* preset) {
  seedRand15(12345);
  PresetRow row = presetRow(presetSelector(preset));
  std::vector<Swirl*> swirls;
  for (int i = 0; i < row.swirlCount; ++i) {
    const SwirlValues& v = row.swirls[i];
    Swirl* swirl = createSwirl(v.emitterCount, v.colourMode, v.puffGrowthRate, v.attractorSpeed,
                               v.brightness);
    if (!swirl) continue;
    clearDrawArrays(swirl);
    swirls.push_back(swirl);
  }
  return swirls;
}

// False, after saying why, at the first fault. `litAt` holds the last
// frame at which each swirl had live puffs.
bool checkFrame(const char* preset, long frame, const std::vector<Swirl*>& swirls,
                std::vector<long>* litAt) {
  for (size_t i = 0; i < swirls.size(); ++i) {
    const Swirl* swirl = swirls[i];
    int live = livePuffs(swirl);
    if (live > 0) (*litAt)[i] = frame;
    if (live > kPuffCount || frame - (*litAt)[i] > kLongestDarkFrames) {
      std::fprintf(stderr, "soak: %s frame %ld: swirl %zu has %d live puffs, none since frame %ld\n",
                   preset, frame, i, live, (*litAt)[i]);
      return false;
    }
    if (frame % kCheckEvery == 0 && !swirlValuesFinite(swirl)) {
      std::fprintf(stderr, "soak: %s frame %ld: a non-finite value\n", preset, frame);
      return false;
    }
  }
  return true;
}

bool soakPreset(const char* preset, long frames) {
  startTime = 1000.0;
  uint64_t clockMs = 1000000;
  setVirtualClock(clockMs);
  std::vector<Swirl*> swirls = buildSwirls(preset);
  SceneState scene{nullptr, nullptr, 1280, 720, nullptr};
  bool sound = !swirls.empty();
  // NOTE: sized by resize, not by the constructor: GCC 14 inlines the
  // constructor's path into a false -Wfree-nonheap-object at the vector's end.
  std::vector<long> litAt;
  litAt.resize(swirls.size());
  for (long frame = 1; sound && frame <= frames; ++frame) {
    clockMs += 20;
    setVirtualClock(clockMs);
    for (Swirl* swirl : swirls) {
      moveSwirl(swirl);
      fillPuffArrays(PuffViewport{scene.width, scene.height}, swirl, swirl->puffs, 1.0f);
    }
    sound = checkFrame(preset, frame, swirls, &litAt);
  }
  for (Swirl* swirl : swirls) {
    destroySwirl(swirl);
    releaseRecord(swirl);
  }
  return sound && liveAllocationCount() == 0;
}

bool soakAll(const std::vector<const char*>& presets, long frames) {
  for (const char* preset : presets)
    if (!soakPreset(preset, frames)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = argc > 1 ? std::atol(argv[1]) : 0;
  if (frames < 1) {
    std::fprintf(stderr, "usage: soak FRAMES [PRESET...]\n");
    return 2;
  }
  std::vector<const char*> presets(argv + 2, argv + argc);
  if (presets.empty()) presets.assign(std::begin(kPresets), std::end(kPresets));
  // A short run first sets the memory every later frame must stay within.
  if (!soakAll(presets, 2000)) return 1;
  long baseline = peakKilobytes();
  if (!soakAll(presets, frames)) return 1;
  long peak = peakKilobytes();
  std::printf("soak: %ld frames of %zu presets, peak %ld KB (after 2000 frames: %ld KB)\n", frames,
              presets.size(), peak, baseline);
  if (peak > baseline + baseline / 25) {
    std::fprintf(stderr, "soak: memory grew by more than 4%%\n");
    return 1;
  }
  return 0;
}
