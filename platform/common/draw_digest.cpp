// FNV-1a over the floats' bytes, least significant first on every host.
#include "platform/common/draw_digest.h"

#include "platform/common/shared_state.h"

#include <cstring>

namespace {

// The hash carries on from where the last call left it, so the order in which floats arrive
// changes the result, while splitting one run of them over several calls does not.
void addFloats(const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t bits;
    // The raw bits are hashed, not the value, so 0.0 and -0.0 count as different.
    std::memcpy(&bits, &values[i], sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      sharedState.digest ^= (bits >> (8 * byte)) & 0xffu;
      sharedState.digest *= 1099511628211ull;
    }
  }
}

}  // namespace

void enableDrawDigest() { sharedState.digestEnabled = true; }

bool drawDigestEnabled() { return sharedState.digestEnabled; }

void digestFade(float alpha) {
  if (sharedState.digestEnabled) addFloats(&alpha, 1);
}

void digestDraw(const float* colours, const float* texCoords, const float* vertices, int first,
                int count) {
  if (!sharedState.digestEnabled || count <= 0) return;
  // `first` counts corners, not floats: with first = 4 the colours start at float 16, the texture
  // coordinates and vertices at float 8.
  addFloats(colours + 4 * first, 4 * count);
  addFloats(texCoords + 2 * first, 2 * count);
  addFloats(vertices + 2 * first, 2 * count);
}

uint64_t drawDigest() { return sharedState.digest; }
