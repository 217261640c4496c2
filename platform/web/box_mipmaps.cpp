// halveTexture: four texels to one with (a + b + c + d + 2) / 4, or two to
// one with (a + b) / 2, truncated, where one side is already 1, per byte.
#include "platform/web/box_mipmaps.h"

void halveTexture(const uint8_t* in, int width, int height, int bytes, uint8_t* out) {
  const int outWidth = width > 1 ? width / 2 : 1;
  const int outHeight = height > 1 ? height / 2 : 1;
  const int stride = width * bytes;
  for (int row = 0; row < outHeight; ++row)
    for (int column = 0; column < outWidth; ++column)
      for (int byte = 0; byte < bytes; ++byte) {
        uint8_t* to = out + (row * outWidth + column) * bytes + byte;
        if (width > 1 && height > 1) {
          const uint8_t* from = in + (2 * row) * stride + (2 * column) * bytes + byte;
          const int sum = from[0] + from[bytes] + from[stride] + from[stride + bytes];
          *to = static_cast<uint8_t>((sum + 2) / 4);
        } else if (width > 1) {
          const uint8_t* from = in + (2 * column) * bytes + byte;
          *to = static_cast<uint8_t>((from[0] + from[bytes]) / 2);
        } else if (height > 1) {
          const uint8_t* from = in + (2 * row) * stride + byte;
          *to = static_cast<uint8_t>((from[0] + from[stride]) / 2);
        } else {
          *to = in[byte];
        }
      }
}
