// The saver's timer schedule over a monotonic clock in milliseconds, and
// the wait for a window's new size to hold.
#pragma once

#include <cstdint>

uint64_t monotonicMs();

/// The next tick after a tick due at `due` was delivered at `now`: late
/// ticks do not pile up, however long the gap, as a window timer behaves.
uint64_t nextTickAfter(uint64_t due, uint64_t now, uint64_t period);

/// A window size heard of, and when it will have held long enough to make
/// the saver again at it (a quarter of a second: a window dragged to a new
/// size is not rebuilt at every step).
struct SettlingSize {
  int width;
  int height;
  uint64_t dueMs;  // 0: nothing due
};

/// Notes the size as last heard; a change starts the wait again.
void noteWantedSize(SettlingSize* size, int width, int height);
/// True once, when a noted change has held.
bool sizeSettled(SettlingSize* size);
