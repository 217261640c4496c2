// The page's own mip chain against GLU's: gluBuild2DMipmaps in a real Mesa
// context, each level read back, for the puff atlas and for textures whose
// sides reach 1 at different levels.
#include "platform/web/box_mipmaps.h"

#include "platform/opengl.h"
#include "render/puff_texture.h"
#include "test_surface.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Shape {
  const char* name;
  int width, height;
  GLenum format;
  int bytes;
};

// Each level of what GLU built, from level 1 down to 1 x 1, against
// halving `base` with halveTexture.
void expectGluChain(const Shape& shape, const std::vector<uint8_t>& base) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> mine = base, next;
  int width = shape.width, height = shape.height;
  for (int level = 1; width > 1 || height > 1; ++level) {
    int nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
    next.assign(static_cast<size_t>(nextWidth) * nextHeight * shape.bytes, 0);
    halveTexture(mine.data(), width, height, shape.bytes, next.data());
    std::vector<uint8_t> glu(next.size(), 0);
    glGetTexImage(GL_TEXTURE_2D, level, shape.format, GL_UNSIGNED_BYTE, glu.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int differing = 0;
    for (size_t i = 0; i < glu.size(); ++i) differing += glu[i] != next[i];
    EXPECT_EQ(differing, 0) << shape.name << ", level " << level << " (" << nextWidth << "x"
                            << nextHeight << ")";
    mine.swap(next);
    width = nextWidth;
    height = nextHeight;
  }
}

}  // namespace

TEST(BoxMipmaps, PuffAtlasLevelsEqualGlu) {
  TestSurface surface(16, 16);
  static PuffTexture puffTexture;  // too large for the stack
  buildPuffTexture(&puffTexture);
  std::vector<uint8_t> atlas(puffTexture.atlas, puffTexture.atlas + sizeof puffTexture.atlas);
  expectGluChain({"puff atlas", kAtlasSize, kAtlasSize, GL_LUMINANCE_ALPHA, 2}, atlas);
}

TEST(BoxMipmaps, OtherShapesAndTexelSizesEqualGlu) {
  TestSurface surface(16, 16);
  const Shape shapes[] = {
      {"wide luminance-alpha", 16, 4, GL_LUMINANCE_ALPHA, 2},
      {"tall luminance", 2, 32, GL_LUMINANCE, 1},
      {"square RGBA", 8, 8, GL_RGBA, 4},
      {"one row of RGB", 8, 1, GL_RGB, 3},
  };
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  uint32_t state = 12345;
  for (const Shape& shape : shapes) {
    std::vector<uint8_t> base(static_cast<size_t>(shape.width) * shape.height * shape.bytes);
    // Random bytes: sums with every remainder, so any other rounding shows.
    for (uint8_t& byte : base) byte = static_cast<uint8_t>(referenceDraw(state));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, shape.bytes, shape.width, shape.height, shape.format,
                      GL_UNSIGNED_BYTE, base.data());
    expectGluChain(shape, base);
    glDeleteTextures(1, &name);
  }
}
