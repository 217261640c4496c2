// The motion of the live puffs in one step: the pull of every active
// emitter (eight times stronger for a puff's own), the drag, the retiring of
// puffs grown too fast, and the move. The scalar code is the reference;
// vector paths for SSE2, AVX2 and AVX-512 compute the very same bits, and
// the fastest the processor has is used unless another is picked.
#pragma once

#include "sim/swirl_record.h"

struct PuffStore;

/// An emitter pulls a puff by kPullStrength / distance squared, times the
/// step's pull scale; a puff's own emitter kOwnEmitterPull times harder.
constexpr double kPullStrength = 1500000;
constexpr float kOwnEmitterPull = 8;
/// A puff whose speed squared reaches this (or is not a number) is retired.
constexpr double kRetireSpeedSquared = 25000000;

enum class MotionPath { Scalar, Sse2, Avx2, Avx512 };
constexpr int kMotionPaths = 4;

/// What one step of the motion reads, gathered once per step.
struct PullField {
  int emitterCount;
  float x[kEmitterSlots];  // active emitters' positions, in list order
  float y[kEmitterSlots];
  float z[kEmitterSlots];
  double c;      // the pull scale of this step
  double drag;   // the swirl's drag (single precision, widened)
  double dt;     // the swirl's time step
};

/// The swirl's active emitters, drag and time step, with the pull scale c.
PullField gatherPullField(const Swirl* swirl, double c);

/// Moves every live puff of the store, on the path in use.
void movePuffs(const PullField& field, PuffStore* store);

/// Moves them on the path given, which must be available.
void movePuffsOn(MotionPath path, const PullField& field, PuffStore* store);

// The paths themselves, each built only where its instruction set can be.
void movePuffsScalar(const PullField& field, PuffStore* store);
void movePuffsSse2(const PullField& field, PuffStore* store);
void movePuffsAvx2(const PullField& field, PuffStore* store);
void movePuffsAvx512(const PullField& field, PuffStore* store);

/// Whether this build and this processor can run the path.
bool motionPathAvailable(MotionPath path);
/// The fastest available path.
MotionPath bestMotionPath();
/// Uses the path from now on; false (and nothing changes) if unavailable.
bool selectMotionPath(MotionPath path);
MotionPath activeMotionPath();

/// The choice of path a saver has made: none yet means the fastest, taken
/// at the first step. Each saver of a process has its own.
struct MotionChoice {
  bool chosen = false;
  MotionPath path = MotionPath::Scalar;
};
/// The choice in use.
MotionChoice motionChoice();
/// Puts a choice back in use, as a saver made current again had it.
void restoreMotionChoice(MotionChoice choice);
/// "scalar", "sse2", "avx2" or "avx512".
const char* motionPathName(MotionPath path);
/// The path a name says; false for any other text.
bool motionPathFromName(const char* name, MotionPath* path);
