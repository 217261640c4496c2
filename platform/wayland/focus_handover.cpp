// The shared activation count and the handover's deadline; the count is
// changed atomically, as every output's process changes it.
#include "platform/wayland/focus_handover.h"

#include <sys/mman.h>

// Tracks whether this process's toplevel is activated and keeps a count of activated toplevels
// that forked processes share. noteActivated changes the count only when the state flips and
// starts or cancels the pending loss; focusLostForGood judges that loss after the delay. If the
// mapping fails, the count falls back to a field of the struct, so activations must be set up here
// before the other calls use it.
void openFocusHandover(FocusHandover* focus) {
  void* shared = mmap(nullptr, sizeof(unsigned), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  focus->ownActivations = 0;
  focus->activations =
      shared != MAP_FAILED ? static_cast<unsigned*>(shared) : &focus->ownActivations;
}

void closeFocusHandover(FocusHandover* focus) {
  if (focus->activations && focus->activations != &focus->ownActivations)
    munmap(const_cast<unsigned*>(focus->activations), sizeof(unsigned));
  focus->activations = nullptr;
}

bool noteActivated(FocusHandover* focus, bool activated, uint64_t nowMs) {
  bool gained = activated && !focus->activated;
  if (gained) {
    __atomic_add_fetch(focus->activations, 1u, __ATOMIC_SEQ_CST);
    focus->lostAtMs = 0;
  } else if (!activated && focus->activated) {
    __atomic_sub_fetch(focus->activations, 1u, __ATOMIC_SEQ_CST);
    focus->lostAtMs = nowMs;
  }
  focus->activated = activated;
  return gained;
}

bool focusLostForGood(FocusHandover* focus, uint64_t nowMs) {
  // A loss noted at 5000 is judged from 5200 on.
  if (!focus->lostAtMs || nowMs < focus->lostAtMs + kFocusHandoverMs) return false;
  focus->lostAtMs = 0;
  return __atomic_load_n(focus->activations, __ATOMIC_SEQ_CST) == 0;
}

uint64_t handoverDueMs(const FocusHandover& focus) {
  return focus.lostAtMs ? focus.lostAtMs + kFocusHandoverMs : 0;
}

void dropActivation(FocusHandover* focus) {
  // An activation left in the count would keep it above 0 for the remaining processes.
  if (focus->activated) __atomic_sub_fetch(focus->activations, 1u, __ATOMIC_SEQ_CST);
  focus->activated = false;
}
