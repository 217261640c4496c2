// malloc with a failure seam and a live-block count.
#include "base/allocation.h"

#include <cstdlib>

// Every layer allocates with no record at hand, from the process's one heap.
static long allocationsUntilFailure = 0;
static long liveAllocations = 0;
static long askedAllocations = 0;

void* allocateRecord(size_t bytes) {
  ++askedAllocations;
  // After failAllocationAt(2) the next call lowers this to 1 and allocates; the one after reaches
  // 0, returns null and leaves the countdown disarmed.
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) return nullptr;
  void* record = std::malloc(bytes);
  if (record) ++liveAllocations;
  return record;
}

void releaseRecord(void* record) {
  if (!record) return;
  --liveAllocations;
  std::free(record);
}

void failAllocationAt(long n) { allocationsUntilFailure = n; }

long liveAllocationCount() { return liveAllocations; }

long allocationsAsked() { return askedAllocations; }
