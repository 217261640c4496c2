// Swirl creation, the per-frame step and teardown.
#include "sim/swirl.h"

#include "base/allocation.h"
#include "base/clock.h"
#include "base/random.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "sim/puff_store.h"

#include <cmath>

// Builds a swirl with its puff store, attractor and emitters, steps them together and releases
// them. createSwirl sets the clock and settings before building the parts, because updateEmitter
// is handed the swirl during construction. Each moveSwirl then advances the clock first and passes
// the new time step on to the parts. releaseParts serves both teardown and failed construction,
// with the number of emitters built so far.
static void releaseParts(Swirl* swirl, int emittersBuilt) {
  releaseRecord(swirl->puffs);
  releaseRecord(swirl->attractor);
  for (int i = 0; i < emittersBuilt; ++i) releaseRecord(swirl->emitters[i]);
}

static bool buildEmitters(Swirl* swirl) {
  for (int i = 0; i < kEmitterSlots; ++i) {
    Emitter* emitter = static_cast<Emitter*>(allocateRecord(sizeof(Emitter)));
    if (!emitter) {
      releaseParts(swirl, i);
      return false;
    }
    swirl->emitters[i] = emitter;
    initEmitter(emitter);
    // Integer division spreads the phases in nearly even steps: 138 for the first emitter, 276 for
    // the second, 8861 for the last. It follows initEmitter so that this value is the one
    // updateEmitter sees.
    emitter->phase = ((i + 1) * 1800) / 13;
    updateEmitter(swirl, emitter);
  }
  return true;
}

// A flag of 0 means live and initPuffStore does not set the flags, so without this pass slots
// never launched could be moved as puffs.
static void markAllPuffsDead(PuffStore* store) {
  for (PuffBatch& batch : store->batches)
    for (int j = 0; j < kPuffSlots; ++j) batch.dead[j] = 1;
}

Swirl* createSwirl(int emitterCount, ColourMode colourMode, float puffGrowthRate,
                   float attractorSpeed, double brightness) {
  // The own-emitter rule takes a puff index modulo emitterCount.
  if (emitterCount < 1 || emitterCount > kEmitterSlots) return nullptr;
  Swirl* swirl = static_cast<Swirl*>(allocateRecord(sizeof(Swirl)));
  if (!swirl) return nullptr;
  swirl->timeOffset = uniformRandom(0, 300);
  swirl->frameCount = 0;
  swirl->previousTime = 0.0;
  swirl->time = elapsedSeconds() + swirl->timeOffset;
  // With previousTime at 0 this first step equals the whole time; advanceClock replaces it before
  // any puff moves.
  swirl->timeStep = swirl->time - swirl->previousTime;
  swirl->emitterCount = emitterCount;
  swirl->puffGrowthRate = puffGrowthRate;
  swirl->colourMode = colourMode;
  swirl->brightness = brightness;
  swirl->attractor = nullptr;

  swirl->puffs = static_cast<PuffStore*>(allocateRecord(sizeof(PuffStore)));
  if (swirl->puffs) {
    initPuffStore(swirl->puffs);
    // The attractor is only allocated once the store exists, so the one null check below covers
    // both failures.
    swirl->attractor = static_cast<Attractor*>(allocateRecord(sizeof(Attractor)));
  }
  if (!swirl->attractor) {
    releaseParts(swirl, 0);
    releaseRecord(swirl);
    return nullptr;
  }
  initAttractor(swirl->attractor);
  swirl->attractor->speed = attractorSpeed;  // the drawn speed is replaced
  if (!buildEmitters(swirl)) {
    // buildEmitters has already released the parts, so only the record is left.
    releaseRecord(swirl);
    return nullptr;
  }
  markAllPuffsDead(swirl->puffs);
  swirl->next = nullptr;
  return swirl;
}

static void advanceClock(Swirl* swirl) {
  // Counting first keeps frameCount at 1 or more when updatePuffs divides by the step rate.
  swirl->frameCount += 1;
  swirl->previousTime = swirl->time;
  swirl->time = elapsedSeconds() + swirl->timeOffset;
  swirl->timeStep = swirl->time - swirl->previousTime;
  // 0.9965 per 1/85 s of swirl time, whatever the frame rate.
  swirl->drag = static_cast<float>(std::pow(0.9965, swirl->timeStep * 85.0));
}

// The puffs go last because they launch from the attractor's new position and are pulled towards
// the emitters' new ones.
void moveSwirl(Swirl* swirl) {
  advanceClock(swirl);
  updateAttractor(swirl, swirl->attractor);
  for (int i = 0; i < swirl->emitterCount; ++i) updateEmitter(swirl, swirl->emitters[i]);
  updatePuffs(swirl, swirl->puffs);
}

// All 64 emitters are released, not just the active ones, since buildEmitters fills every slot.
void destroySwirl(Swirl* swirl) { releaseParts(swirl, kEmitterSlots); }
