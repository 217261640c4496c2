// Which motion path runs: chosen once from what the processor reports, or
// picked by the host. Every path moves the puffs to the same bits.
#include "sim/puff_motion.h"

#include <cstring>
#include <initializer_list>

namespace {

// Sends each motion step to one of four implementations through a table indexed by MotionPath. The
// choice is made lazily: currentPath takes bestMotionPath when none is set, and that stays until
// selectMotionPath or restoreMotionChoice replaces it. A path counts as available only if the
// build included it and the processor reports its instructions.
typedef void (*MotionFunction)(const PullField&, PuffStore*);

struct PathEntry {
  const char* name;
  MotionFunction move;
};

// Entries must stand in the order of the MotionPath enumerators, which index them. A null move
// marks a path left out of the build, though its name still resolves.
const PathEntry kPaths[kMotionPaths] = {
    {"scalar", movePuffsScalar},
#if defined(WISPS_MOTION_SSE2)
    {"sse2", movePuffsSse2},
#else
    {"sse2", nullptr},
#endif
#if defined(WISPS_MOTION_AVX)
    {"avx2", movePuffsAvx2},
    {"avx512", movePuffsAvx512},
#else
    {"avx2", nullptr},
    {"avx512", nullptr},
#endif
};

bool processorHas(MotionPath path) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  switch (path) {
    case MotionPath::Scalar:
      return true;
    case MotionPath::Sse2:
      return __builtin_cpu_supports("sse2");
    case MotionPath::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case MotionPath::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq");
  }
  return false;
#else
  return path == MotionPath::Scalar;
#endif
}

// The current saver's choice (the saver's state holds it while another is
// current): the motion is called with no saver of its own.
MotionChoice choice;

MotionPath currentPath() {
  if (!choice.chosen) {
    choice.path = bestMotionPath();
    choice.chosen = true;
  }
  return choice.path;
}

}  // namespace

void movePuffs(const PullField& field, PuffStore* store) {
  kPaths[static_cast<int>(currentPath())].move(field, store);
}

// Makes no check of its own: the entry may be null, so the caller must know that
// motionPathAvailable holds for the path.
void movePuffsOn(MotionPath path, const PullField& field, PuffStore* store) {
  kPaths[static_cast<int>(path)].move(field, store);
}

bool motionPathAvailable(MotionPath path) {
  return kPaths[static_cast<int>(path)].move != nullptr && processorHas(path);
}

MotionPath bestMotionPath() {
  // Tried from widest to narrowest, so the first hit wins.
  for (MotionPath path : {MotionPath::Avx512, MotionPath::Avx2, MotionPath::Sse2})
    if (motionPathAvailable(path)) return path;
  return MotionPath::Scalar;
}

bool selectMotionPath(MotionPath path) {
  if (!motionPathAvailable(path)) return false;
  choice.path = path;
  choice.chosen = true;
  return true;
}

MotionPath activeMotionPath() { return currentPath(); }

// Does not trigger the lazy pick, so a choice not yet made is returned with chosen still false.
MotionChoice motionChoice() { return choice; }

// Restoring a choice with chosen false makes the next step pick afresh.
void restoreMotionChoice(MotionChoice restored) { choice = restored; }

const char* motionPathName(MotionPath path) { return kPaths[static_cast<int>(path)].name; }

bool motionPathFromName(const char* name, MotionPath* path) {
  for (int i = 0; i < kMotionPaths; ++i)
    if (name && std::strcmp(name, kPaths[i].name) == 0) {
      *path = static_cast<MotionPath>(i);
      return true;
    }
  // A null or unknown name ends here with *path untouched.
  return false;
}
