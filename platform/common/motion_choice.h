// The host's choice of the puff motion path: WISPS_MOTION names one
// (scalar, sse2, avx2, avx512); otherwise the fastest the processor has.
#pragma once

/// Reads WISPS_MOTION and selects the path; a bad or unavailable name gets
/// one line on stderr and the fastest path.
void chooseMotionPath();
