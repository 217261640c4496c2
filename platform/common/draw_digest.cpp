// FNV-1a over the floats' bytes, least significant first on every host.
#include "platform/common/draw_digest.h"

#include <cstring>

namespace {

// Keeps one running hash for the process, which fades and draws feed only once enableDrawDigest
// has been called. Each value builds on the hash so far, so the order of calls matters.
bool enabled = false;
uint64_t hash = 1469598103934665603ull;

void addFloats(const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      // Shifting takes the low byte first whatever the host's byte order: 1.0f, 0x3f800000, feeds
      // 00, 00, 80, 3f.
      hash ^= (bits >> (8 * byte)) & 0xffu;
      hash *= 1099511628211ull;
    }
  }
}

}  // namespace

void enableDrawDigest() { enabled = true; }

bool drawDigestEnabled() { return enabled; }

void digestFade(float alpha) {
  if (enabled) addFloats(&alpha, 1);
}

void digestDraw(const float* colours, const float* texCoords, const float* vertices, int first,
                int count) {
  if (!enabled || count <= 0) return;
  // Offsets count corners: first = 4 starts at colour float 16, but at texture and vertex float 8.
  addFloats(colours + 4 * first, 4 * count);
  addFloats(texCoords + 2 * first, 2 * count);
  addFloats(vertices + 2 * first, 2 * count);
}

uint64_t drawDigest() { return hash; }
