// The mip chain of a byte texture as GLU's gluBuild2DMipmaps makes it: each
// level the box average of 2 x 2 texels of the one above, rounded, so the
// page samples the texels the native build samples. Plain C++, no WebGL.
#pragma once

#include <cstdint>

/// The next level of a `width` x `height` texture of `bytes`-byte texels
/// into `out`, which holds max(1, width / 2) x max(1, height / 2) texels.
/// A side of 1 stays 1; the other is halved by pairs, truncated as GLU does.
void halveTexture(const uint8_t* in, int width, int height, int bytes, uint8_t* out);
