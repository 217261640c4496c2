// Where the pointer was first seen by any of one saver's output processes,
// in the compositor's space: the one point every output's motion is
// measured from, so a move across outputs counts as the move it is.
#pragma once

#include <cstdint>

struct PointerReference {
  uint64_t packed;  // 0 until seen; then a mark with x and y in one word
};

/// A reference shared with the processes forked after this (shared
/// memory); a private one where that cannot be had.
PointerReference* sharedPointerReference();
/// The reference point: the first position offered to it, from any
/// process, holds for all; later offers get that one back.
void pointerReference(PointerReference* reference, int x, int y, int* startX, int* startY);
