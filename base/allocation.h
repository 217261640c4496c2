// Where every record of the saver is allocated. Records come uncleared, and a
// failed allocation is a null result the caller copes with. The counters are
// the seam through which tests make the n-th allocation fail and check that
// nothing is left behind.
#pragma once

#include <cstddef>

/// An uncleared block of the given size, or null.
void* allocateRecord(size_t bytes);
/// Frees a block from allocateRecord; null is ignored.
void releaseRecord(void* record);

/// Makes the n-th allocation from now fail (1 = the next one); 0 disarms.
void failAllocationAt(long n);
/// Blocks allocated and not yet released.
long liveAllocationCount();
/// Allocations asked for so far, failed ones included.
long allocationsAsked();
