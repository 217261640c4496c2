// The shared layer's one record.
#include "platform/common/shared_state.h"

// The Win32 and GL names are called with no data of the host's: see the header.
SharedState sharedState;

void clearSharedState() { sharedState = SharedState{}; }
