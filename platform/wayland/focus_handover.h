// Focus that moves between two of our output processes' toplevels is not
// lost, whichever of the two hears of it first: how many of them are
// activated is one count in shared memory, and a loss counts only once it
// has outlasted the handover with that count at 0.
#pragma once

#include <cstdint>

/// A lost activation closes unless another of our savers took it this soon.
const uint64_t kFocusHandoverMs = 200;

struct FocusHandover {
  volatile unsigned* activations;  // shared by every output's process
  unsigned ownActivations;         // the count where shared memory could not be had
  bool activated;                  // this process's toplevel
  uint64_t lostAtMs;               // 0: no loss pending
};

/// The count, shared with every process forked from now on.
void openFocusHandover(FocusHandover* focus);
void closeFocusHandover(FocusHandover* focus);
/// The toplevel's activated state from its configure; true when it has
/// just been activated (the focus came).
bool noteActivated(FocusHandover* focus, bool activated, uint64_t nowMs);
/// True once, when a loss has outlasted the handover and no toplevel of
/// ours holds the focus.
bool focusLostForGood(FocusHandover* focus, uint64_t nowMs);
/// When a pending loss is to be judged; 0 when none is.
uint64_t handoverDueMs(const FocusHandover& focus);
/// The toplevel goes, and its activation with it.
void dropActivation(FocusHandover* focus);
