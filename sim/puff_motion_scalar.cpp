// The reference motion, puff by puff, emitter by emitter. Every value is
// rounded to single precision where it is held, and every intermediate of
// one formula is a double.
#include "sim/puff_motion.h"

#include "sim/puff_store.h"

#include <cmath>

namespace {

// Steps each live puff once. movePuffsScalar walks the store, and movePuff adds every emitter's
// pull to the velocity, damps it, then either retires the puff or writes back its new velocity and
// position. The working velocity stays in a local until that choice is made, and the field is only
// read, so no puff affects another.
struct Velocity {
  float x, y, z;
};

Velocity pullTowardsEmitters(const PullField& field, const PuffBatch& batch, int j,
                             int ownEmitter, Velocity v) {
  for (int k = 0; k < field.emitterCount; ++k) {
    float dx = static_cast<float>(static_cast<double>(batch.x[j]) - field.x[k]);
    float dy = static_cast<float>(static_cast<double>(batch.y[j]) - field.y[k]);
    float dz = static_cast<float>(static_cast<double>(batch.z[j]) - field.z[k]);
    float q = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                 static_cast<double>(dz) * dz);
    if (q == 0.0f) continue;  // on the emitter: no direction, no pull
    float m = static_cast<float>(kPullStrength / static_cast<double>(q) * field.c);
    if (k == ownEmitter) m = static_cast<float>(static_cast<double>(m) * kOwnEmitterPull);
    // Dividing by the distance makes the velocity change exactly m long, up to rounding. For an
    // offset of (3, 0, 4), q is 25, l is m / 5 and v loses (0.6 m, 0, 0.8 m).
    float l = static_cast<float>(m / std::sqrt(static_cast<double>(q)));
    // v is rounded after each emitter, so visiting the emitters in another order can change the
    // last bits.
    v.x = static_cast<float>(v.x - static_cast<double>(dx) * l);
    v.y = static_cast<float>(v.y - static_cast<double>(dy) * l);
    v.z = static_cast<float>(v.z - static_cast<double>(dz) * l);
  }
  return v;
}

void movePuff(const PullField& field, PuffBatch& batch, int j, int puffIndex) {
  Velocity v{batch.velocityX[j], batch.velocityY[j], batch.velocityZ[j]};
  // The owner comes from the puff's place in the store: batch 2, slot 1 is index 9, which with 4
  // emitters belongs to emitter 1. emitterCount must not be 0.
  v = pullTowardsEmitters(field, batch, j, puffIndex % field.emitterCount, v);
  v.x = static_cast<float>(v.x * field.drag);
  v.y = static_cast<float>(v.y * field.drag);
  v.z = static_cast<float>(v.z * field.drag);
  double speedSquared = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                        static_cast<double>(v.z) * v.z;
  // Written so that a non-finite velocity is retired too.
  if (!(speedSquared < kRetireSpeedSquared)) {
    // The slot keeps its last position and velocity, and is skipped until a launch clears the
    // flag.
    batch.dead[j] = 1;
    return;
  }
  batch.velocityX[j] = v.x;
  batch.velocityY[j] = v.y;
  batch.velocityZ[j] = v.z;
  batch.oldX[j] = batch.x[j];
  batch.oldY[j] = batch.y[j];
  batch.oldZ[j] = batch.z[j];
  batch.x[j] = static_cast<float>(batch.x[j] + v.x * field.dt);
  batch.y[j] = static_cast<float>(batch.y[j] + v.y * field.dt);
  batch.z[j] = static_cast<float>(batch.z[j] + v.z * field.dt);
}

}  // namespace

void movePuffsScalar(const PullField& field, PuffStore* store) {
  for (int b = 0; b < kPuffBatches; ++b) {
    PuffBatch& batch = store->batches[b];
    for (int j = 0; j < kPuffSlots; ++j)
      if (batch.dead[j] == 0) movePuff(field, batch, j, b * kPuffSlots + j);
  }
}
