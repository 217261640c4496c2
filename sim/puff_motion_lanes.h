// The motion of `Lanes` neighbouring puffs at a time, with GCC's vector
// types, for the vector paths. Each path's file includes this with its own
// instruction set switched on and gives the pull loop, written for it.
// Every operation is the scalar reference's, in the same order and with the
// same roundings: a difference or product of two floats is taken in single
// precision (the same bits as in double, then rounded), everything else in
// double; the emitters are visited in list order for every lane.
#pragma once

#include "sim/puff_motion.h"
#include "sim/puff_store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal to each path's file: each is built for its own instruction set.
namespace {

template <int Lanes>
struct MotionLanes {
  typedef double Doubles __attribute__((vector_size(Lanes * 8)));
  typedef float Floats __attribute__((vector_size(Lanes * 4)));
  typedef int32_t Ints __attribute__((vector_size(Lanes * 4)));
};

// One field of the Lanes / 4 whole batches from puff `first` on (a multiple
// of Lanes), as lanes, and back.
template <typename V, int Lanes>
inline V loadLanes(const PuffStore* store, int first, size_t fieldOffset) {
  static_assert(Lanes % kPuffSlots == 0, "lanes hold whole batches");
  V out;
  for (int h = 0; h < Lanes / kPuffSlots; ++h)
    std::memcpy(reinterpret_cast<char*>(&out) + h * 16,
                reinterpret_cast<const char*>(&store->batches[first / kPuffSlots + h]) + fieldOffset, 16);
  return out;
}

template <typename V, int Lanes>
inline void storeLanes(PuffStore* store, int first, size_t fieldOffset, const V& value) {
  for (int h = 0; h < Lanes / kPuffSlots; ++h)
    std::memcpy(reinterpret_cast<char*>(&store->batches[first / kPuffSlots + h]) + fieldOffset,
                reinterpret_cast<const char*>(&value) + h * 16, 16);
}

#define WISPS_FIELD(name) offsetof(PuffBatch, name)

template <int Lanes, typename Pull>
inline void moveLanes(const PullField& field, PuffStore* store, int first, Pull pull) {
  typedef typename MotionLanes<Lanes>::Doubles Doubles;
  typedef typename MotionLanes<Lanes>::Floats Floats;
  typedef typename MotionLanes<Lanes>::Ints Ints;

  Ints dead = loadLanes<Ints, Lanes>(store, first, WISPS_FIELD(dead));
  Ints live = dead == 0;
  bool any = false;
  for (int i = 0; i < Lanes; ++i) any = any || live[i];
  if (!any) return;

  Floats x = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(x));
  Floats y = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(y));
  Floats z = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(z));
  Floats vx = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityX));
  Floats vy = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityY));
  Floats vz = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityZ));
  const Floats ux = vx, uy = vy, uz = vz;  // as stored, for lanes not kept
  Ints own;
  int firstOwn = first % field.emitterCount;
  for (int i = 0; i < Lanes; ++i) {
    int index = firstOwn + i;
    while (index >= field.emitterCount) index -= field.emitterCount;
    own[i] = index;
  }

  // Dead lanes hold whatever the slot last had, or nothing ever written:
  // they are pulled from the origin, so no branch in the pull reads them.
  const Floats origin{};
  pull(field, live ? x : origin, live ? y : origin, live ? z : origin, own, &vx, &vy, &vz);

  const float drag = static_cast<float>(field.drag);
  vx = vx * drag;
  vy = vy * drag;
  vz = vz * drag;
  Doubles wx = __builtin_convertvector(vx, Doubles), wy = __builtin_convertvector(vy, Doubles),
          wz = __builtin_convertvector(vz, Doubles);
  Doubles speedSquared = wx * wx + wy * wy;
  speedSquared = speedSquared + wz * wz;
  // Not below the limit, NaN included: retired.
  Ints slow = __builtin_convertvector(speedSquared < kRetireSpeedSquared, Ints);
  Ints keep = live & slow;
  Ints retire = live & ~slow;
  storeLanes<Ints, Lanes>(store, first, WISPS_FIELD(dead), retire ? Ints{} + 1 : dead);

  Floats oldX = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldX));
  Floats oldY = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldY));
  Floats oldZ = loadLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldZ));
  const Doubles dt = Doubles{} + field.dt;
  Floats px = __builtin_convertvector(__builtin_convertvector(x, Doubles) + wx * dt, Floats);
  Floats py = __builtin_convertvector(__builtin_convertvector(y, Doubles) + wy * dt, Floats);
  Floats pz = __builtin_convertvector(__builtin_convertvector(z, Doubles) + wz * dt, Floats);
  // Lanes not kept are written back bit for bit as they were.
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityX), keep ? vx : ux);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityY), keep ? vy : uy);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(velocityZ), keep ? vz : uz);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldX), keep ? x : oldX);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldY), keep ? y : oldY);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(oldZ), keep ? z : oldZ);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(x), keep ? px : x);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(y), keep ? py : y);
  storeLanes<Floats, Lanes>(store, first, WISPS_FIELD(z), keep ? pz : z);
}

// `pull` applies every emitter's pull, in list order, to the lanes'
// velocities: pull(field, x, y, z, ownEmitter, &vx, &vy, &vz).
template <int Lanes, typename Pull>
inline void movePuffsInLanes(const PullField& field, PuffStore* store, Pull pull) {
  for (int first = 0; first < kPuffCount; first += Lanes)
    moveLanes<Lanes>(field, store, first, pull);
}

}  // namespace

#undef WISPS_FIELD
