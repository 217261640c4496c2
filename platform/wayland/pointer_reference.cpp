// The shared reference point: one word set once by compare-and-swap, so
// processes that see the pointer at the same moment agree on who was first.
#include "platform/wayland/pointer_reference.h"

#include <sys/mman.h>

namespace {

const uint64_t kSeen = 1ull << 63;
// x takes 31 bits above y's 32, each kept as an offset from its least.
const int64_t kXOffset = 1ll << 30;
const int64_t kYOffset = 1ll << 31;

uint64_t pack(int x, int y) {
  uint64_t packedX = static_cast<uint64_t>(static_cast<int64_t>(x) + kXOffset) & 0x7fffffffull;
  uint64_t packedY = static_cast<uint64_t>(static_cast<int64_t>(y) + kYOffset) & 0xffffffffull;
  return kSeen | packedX << 32 | packedY;
}

}  // namespace

PointerReference* sharedPointerReference() {
  void* shared = mmap(nullptr, sizeof(PointerReference), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  static PointerReference own;
  if (shared == MAP_FAILED) return &own;
  PointerReference* reference = static_cast<PointerReference*>(shared);
  reference->packed = 0;
  return reference;
}

void pointerReference(PointerReference* reference, int x, int y, int* startX, int* startY) {
  uint64_t seen = 0;
  uint64_t offered = pack(x, y);
  if (__atomic_compare_exchange_n(&reference->packed, &seen, offered, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST))
    seen = offered;
  *startX = static_cast<int>(static_cast<int64_t>((seen >> 32) & 0x7fffffffull) - kXOffset);
  *startY = static_cast<int>(static_cast<int64_t>(seen & 0xffffffffull) - kYOffset);
}
