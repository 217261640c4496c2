// claimSaver and releaseSaver.
#include "platform/plasma/saver_claim.h"

#include <atomic>

namespace {

// NOTE: Qt Quick gives every window a render thread of its own (one per
// screen's desktop), so the claim is atomic: only the claimer's thread
// ever reaches the saver.
std::atomic<const void*> saverOwner{nullptr};

}  // namespace

bool claimSaver(const void* item) {
  const void* none = nullptr;
  return saverOwner.compare_exchange_strong(none, item) || none == item;
}

void releaseSaver(const void* item) {
  const void* owner = item;
  saverOwner.compare_exchange_strong(owner, nullptr);
}
