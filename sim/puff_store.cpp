// initPuffStore and updatePuffs. Every named quantity is held in single
// precision, formed in double; only time, timeStep and the pull scale are
// double throughout.
#include "sim/puff_store.h"

#include "base/random.h"
#include "sim/attractor.h"
#include "sim/emitter.h"
#include "sim/puff_motion.h"
#include "sim/swirl_record.h"

#include <cmath>

// Launches puffs from the attractor into a fixed ring of slots, then hands the pool to movePuffs
// for the step's motion. An emission sends one puff towards each active emitter, with a drift
// taken from the attractor's last movement. The cursor, emission time and attractor position
// persist in PuffStore, so initPuffStore must run before the first updatePuffs.
static const double kEmitInterval = 1.0 / 121;
static const double kLaunchSpeed = 450;
static const double kPullScale = 42.5;

void initPuffStore(PuffStore* store) {
  store->emitBatch = 0;
  store->emitSlot = 0;
  // lastEmitTime is not set here; this flag makes decideEmission set it before reading it.
  store->firstUpdate = 1;
  for (int axis = 0; axis < 3; ++axis)
    store->lastAttractorPosition[axis] = static_cast<float>(uniformRandom(-100, 100));
}

struct Vec3 {
  float x, y, z;
};

// The result points from the array's position towards x, y, z, which is why launchPuff subtracts
// it.
static Vec3 offsetFrom(float x, float y, float z, const float to[3]) {
  return Vec3{static_cast<float>(static_cast<double>(x) - to[0]),
              static_cast<float>(static_cast<double>(y) - to[1]),
              static_cast<float>(static_cast<double>(z) - to[2])};
}

static float squaredLength(Vec3 d) {
  return static_cast<float>(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                            static_cast<double>(d.z) * d.z);
}

static float jitteredColour(float component) {
  return static_cast<float>((1 + centredRandom(0.15f)) * component);
}

// After batch 899, slot 3 comes batch 0, slot 0, and the next launch overwrites whatever that slot
// holds, live or dead.
static void advanceCursor(PuffStore* store) {
  store->emitSlot += 1;
  if (store->emitSlot == kPuffSlots) {
    store->emitSlot = 0;
    store->emitBatch += 1;
  }
  if (store->emitBatch == kPuffBatches) {
    store->emitBatch = 0;
    store->emitSlot = 0;
  }
}

static void launchPuff(const Swirl* swirl, PuffStore* store, const Emitter* emitter,
                       const float p[3], Vec3 drift) {
  PuffBatch& batch = store->batches[store->emitBatch];
  int j = store->emitSlot;
  Vec3 v = drift;
  batch.x[j] = batch.oldX[j] = p[0];
  batch.y[j] = batch.oldY[j] = p[1];
  batch.z[j] = batch.oldZ[j] = p[2];

  double jitter = 1 + centredRandom(0.0175f);
  // A negative factor would send the puff away from its emitter, so it stops at 0.
  float s = static_cast<float>(jitter > 0 ? jitter : 0);
  Vec3 d = offsetFrom(p[0], p[1], p[2], emitter->position);
  float q = squaredLength(d);
  // A puff born on its emitter has no direction to it: it keeps the drift.
  if (q != 0.0f) {
    float speed = static_cast<float>(s * kLaunchSpeed);
    // Speed over distance: with s 1 and d (30, 0, 0), q is 900, k is 15 and v.x drops by 450.
    float k = static_cast<float>(speed / std::sqrt(static_cast<double>(q)));
    v.x = static_cast<float>(v.x - static_cast<double>(d.x) * k);
    v.y = static_cast<float>(v.y - static_cast<double>(d.y) * k);
    v.z = static_cast<float>(v.z - static_cast<double>(d.z) * k);
  }
  batch.velocityX[j] = v.x;
  batch.velocityY[j] = v.y;
  batch.velocityZ[j] = v.z;

  batch.red[j] = jitteredColour(emitter->colour[0]);
  batch.green[j] = jitteredColour(emitter->colour[1]);
  batch.blue[j] = jitteredColour(emitter->colour[2]);
  batch.alpha[j] = static_cast<float>((1 + centredRandom(0.075f)) * 0.85f);
  batch.birthTime[j] = static_cast<float>(swirl->time);
  batch.dead[j] = 0;
  batch.frame[j] = static_cast<uint32_t>(rand15() & 63);
  advanceCursor(store);
}

// Opposes the attractor's movement: going from 10 to 12 on an axis gives a drift of -10.
static float launchDrift(float last, float now) {
  float difference = static_cast<float>(static_cast<double>(last) - now);
  return static_cast<float>(5 * static_cast<double>(difference));
}

static void emit(const Swirl* swirl, PuffStore* store, const float p[3]) {
  const float* last = store->lastAttractorPosition;
  Vec3 drift{launchDrift(last[0], p[0]), launchDrift(last[1], p[1]), launchDrift(last[2], p[2])};
  for (int e = 0; e < swirl->emitterCount; ++e)
    launchPuff(swirl, store, swirl->emitters[e], p, drift);
}

static void decideEmission(const Swirl* swirl, PuffStore* store, const float p[3]) {
  if (store->firstUpdate) {
    store->lastEmitTime = static_cast<float>(swirl->time);
    store->firstUpdate = 0;
    return;
  }
  // Steps 1/240 s apart emit every second time. Time beyond the interval is not carried over, and
  // a long step still emits once.
  if (swirl->time - store->lastEmitTime >= kEmitInterval) {
    emit(swirl, store, p);
    store->lastEmitTime = static_cast<float>(swirl->time);
  }
}

void updatePuffs(const Swirl* swirl, PuffStore* store) {
  float p[3] = {swirl->attractor->position[0], swirl->attractor->position[1],
                swirl->attractor->position[2]};
  decideEmission(swirl, store, p);
  // Has to follow decideEmission, or the drift would be zero. It also runs when nothing was
  // emitted, so the drift covers one update's movement.
  for (int axis = 0; axis < 3; ++axis) store->lastAttractorPosition[axis] = p[axis];

  // time includes timeOffset, so this is not steps per elapsed second: 600 steps at time 300 give
  // r 2 and c 21.25.
  double r = swirl->frameCount / swirl->time;
  double c = kPullScale / r;
  // Only a clock at or before the swirl's start can make the scale
  // infinite or undefined; such a step pulls nothing.
  if (!std::isfinite(c)) c = 0;
  movePuffs(gatherPullField(swirl, c), store);
}

// Fills the first emitterCount entries and leaves the rest unset, so readers must stop at
// field.emitterCount.
PullField gatherPullField(const Swirl* swirl, double c) {
  PullField field;
  field.emitterCount = swirl->emitterCount;
  for (int k = 0; k < swirl->emitterCount; ++k) {
    field.x[k] = swirl->emitters[k]->position[0];
    field.y[k] = swirl->emitters[k]->position[1];
    field.z[k] = swirl->emitters[k]->position[2];
  }
  field.c = c;
  field.drag = swirl->drag;
  field.dt = swirl->timeStep;
  return field;
}
