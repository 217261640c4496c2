// A digest of what the core computes without OpenGL, printed alike by the
// Linux and the Windows build: the puff atlas, and each preset's swirls
// moved and filled into draw arrays for 250 steps on a virtual clock. Only
// what the saver has set is hashed: live puffs, the filled part of the draw
// arrays, the attractor and the emitters (records are allocated uncleared).
#include "platform/common/motion_choice.h"
#include "platform/common/virtual_clock.h"
#include "render/puff_drawing.h"
#include "render/puff_texture.h"
#include "base/allocation.h"
#include "base/clock.h"
#include "shell/preset_table.h"
#include "shell/saver_state.h"
#include "base/random.h"
#include "shell/scene.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>

namespace {

// Reduces a fixed simulation run to a few hashes, so two builds can be compared by their printed
// lines. main prints the atlas hash, then calls tracePreset for each named preset. That sets the
// clock and reseeds the shared generator, builds the swirls, and at each step moves, fills and
// hashes them in turn. One hash value is threaded through all the digest functions, so the order
// of calls is part of the result.
const uint64_t kStartMs = 1766000000123ull;
const int kSteps = 250;

// Xors in each byte, then multiplies; unsigned overflow wraps by definition, alike on every build.
// Passing an earlier result as `hash` continues it, and a size of 0 returns it unchanged.
uint64_t digest(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

template <typename T>
uint64_t digestValue(const T& value, uint64_t hash) {
  // Hashes the object's raw bytes, so T must have no padding, whose content is not defined.
  return digest(&value, sizeof value, hash);
}

uint64_t digestLivePuffs(const PuffStore* store, uint64_t hash) {
  for (const PuffBatch& b : store->batches)
    for (int i = 0; i < kPuffSlots; ++i) {
      if (b.dead[i]) continue;
      // Gathering the fields into one float array makes the hash independent of how PuffBatch lays
      // them out. The bits are hashed, so even 0.0 and -0.0 differ.
      const float fields[] = {b.red[i], b.green[i], b.blue[i], b.alpha[i], b.x[i], b.y[i], b.z[i],
                              b.oldX[i], b.oldY[i], b.oldZ[i], b.velocityX[i], b.velocityY[i],
                              b.velocityZ[i], b.birthTime[i]};
      hash = digest(fields, sizeof fields, hash);
      hash = digestValue(b.frame[i], hash);
    }
  const int32_t cursor[] = {store->emitBatch, store->emitSlot};
  return digest(cursor, sizeof cursor, hash);
}

// `corners` is the count fillPuffArrays returned for this same step. Four corners cover 8, 16 and
// 8 floats; anything beyond is not current data.
uint64_t digestArrays(const PuffStore* store, int corners, uint64_t hash) {
  hash = digest(store->vertices, sizeof(float) * 2 * corners, hash);
  hash = digest(store->colours, sizeof(float) * 4 * corners, hash);
  return digest(store->texCoords, sizeof(float) * 2 * corners, hash);
}

uint64_t digestSwirl(const Swirl* swirl, int corners, uint64_t hash) {
  hash = digestLivePuffs(swirl->puffs, hash);
  hash = digestArrays(swirl->puffs, corners, hash);
  hash = digest(swirl->attractor, sizeof *swirl->attractor, hash);
  for (int i = 0; i < swirl->emitterCount; ++i)
    hash = digest(swirl->emitters[i], sizeof(Emitter), hash);
  const double clock[] = {swirl->time, swirl->timeStep, static_cast<double>(swirl->drag)};
  return digest(clock, sizeof clock, hash);
}

void tracePreset(const char* name) {
  setVirtualClock(kStartMs);
  // Taken after the clock is set, and the seed comes before presetRow and createSwirl, so each
  // preset begins from the same time and generator state.
  startTime = nowSeconds();
  seedRand15(20261220u);
  PresetRow row = presetRow(presetSelector(name));
  Swirl* swirls[16] = {};
  // Capped at the size of `swirls`.
  int count = row.swirlCount < 16 ? row.swirlCount : 16;
  for (int i = 0; i < count; ++i) {
    const SwirlValues& v = row.swirls[i];
    swirls[i] = createSwirl(v.emitterCount, v.colourMode, v.puffGrowthRate, v.attractorSpeed,
                            v.brightness);
  }
  SceneState scene{nullptr, nullptr, 640.0f, 360.0f, nullptr};
  // Zero bytes yield the plain starting value; the null pointer is never read.
  uint64_t hash = digest(nullptr, 0);
  long corners = 0;
  for (int step = 1; step <= kSteps; ++step) {
    // Each step adds 20 ms, so step 250 stands 5000 ms after the start, whatever the machine's
    // speed.
    setVirtualClock(kStartMs + 20u * static_cast<uint64_t>(step));
    for (int i = 0; i < count; ++i) {
      if (!swirls[i]) continue;
      moveSwirl(swirls[i]);
      int filled = fillPuffArrays(PuffViewport{scene.width, scene.height}, swirls[i], swirls[i]->puffs, 0.5f);
      corners += filled;
      hash = digestSwirl(swirls[i], filled, hash);
    }
  }
  // The generator's final state also reveals a differing number of draws that left no mark on the
  // hashed values. `count` is the number of swirls asked for, including any createSwirl could not
  // build.
  std::printf("%-12s swirls %d corners %ld state %016" PRIx64 " rand %08" PRIx32 "\n", name, count,
              corners, hash, rand15State());
  for (int i = 0; i < count; ++i)
    if (swirls[i]) {
      // destroySwirl is handed the swirl, so its record is released only afterwards.
      destroySwirl(swirls[i]);
      releaseRecord(swirls[i]);
    }
}

}  // namespace

int main() {
  chooseMotionPath();
  // Seeded before the atlas is made, so that any draws it takes start from a known state.
  seedRand15(1u);
  PuffTexture& texture = currentSaver().puffTexture;
  synthesizePuffAtlas(&texture);
  std::printf("atlas %016" PRIx64 "\n", digest(texture.atlas, sizeof texture.atlas));
  for (const char* name : {"water", "fire", "psychedelic", "rgb", "binary", "classic", "insane"})
    tracePreset(name);
  return 0;
}
