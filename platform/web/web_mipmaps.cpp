// gluBuild2DMipmaps over WebGL: every level made here by GLU's box filter
// (box_mipmaps), not by the browser.
#define WISPS_WEB_GL_LAYER
#include "platform/web_gl.h"
#if defined(glEnable)
#error "the layer must call WebGL's own glEnable, not itself"
#endif

#include "platform/web/box_mipmaps.h"

#include <cstdint>
#include <vector>

namespace {

const GLint kGluInvalidValue = 100901;

int texelBytes(GLenum format) {
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
  }
}

bool powerOfTwo(GLsizei side) { return side > 0 && (side & (side - 1)) == 0; }

}  // namespace

// WebGL takes no internal format 2: the texture keeps the format it is
// given. Its levels are made here as GLU makes them, not by the browser,
// whose filter rounds as it likes; sides must be powers of two, as WebGL 1
// wants for mipmaps anyway.
GLint webBuild2DMipmaps(GLenum target, GLint, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void* data) {
  const int bytes = texelBytes(format);
  if (type != GL_UNSIGNED_BYTE || bytes == 0 || !powerOfTwo(width) || !powerOfTwo(height))
    return kGluInvalidValue;
  glTexImage2D(target, 0, format, width, height, 0, format, type, data);
  std::vector<uint8_t> above(static_cast<const uint8_t*>(data),
                             static_cast<const uint8_t*>(data) + size_t(width) * height * bytes);
  std::vector<uint8_t> below;
  for (GLint level = 1; width > 1 || height > 1; ++level) {
    const int nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
    below.resize(size_t(nextWidth) * nextHeight * bytes);
    halveTexture(above.data(), width, height, bytes, below.data());
    glTexImage2D(target, level, format, nextWidth, nextHeight, 0, format, type, below.data());
    above.swap(below);
    width = nextWidth;
    height = nextHeight;
  }
  return 0;
}
