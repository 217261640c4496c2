// The puff atlas: the falloff, the tile sequence, speckle and its draws,
// the last cell's blend, and the upload into a real context.
#include "render/puff_texture.h"

#include "platform/opengl.h"
#include "base/random.h"
#include "test_surface.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The texture under test; the saver keeps its own in its state.
PuffTexture puffTexture;

uint8_t luminance(int row, int column) { return puffTexture.atlas[(row * kAtlasSize + column) * 2]; }
uint8_t alpha(int row, int column) { return puffTexture.atlas[(row * kAtlasSize + column) * 2 + 1]; }

void freshTexture() { puffTexture = PuffTexture{}; }

// A seed whose first draws have the given parities (1 = odd).
uint32_t seedWithParities(const std::vector<int>& parities) {
  for (uint32_t seed = 1;; ++seed) {
    seedRand15(seed);
    bool match = true;
    for (int p : parities) match = match && (rand15() % 2) == p;
    if (match) return seed;
  }
}

// Draws one speckled texel takes: a brightening and a darkening run, each
// ending at an even draw or after six odd ones without a seventh draw.
uint32_t stateAfterSpeckle(uint32_t state, int texels) {
  for (int t = 0; t < texels; ++t)
    for (int run = 0; run < 2; ++run)
      for (int step = 0; step < 6; ++step) {
        if (referenceDraw(state) % 2 == 0) break;
      }
  return state;
}

}  // namespace

TEST(PuffFalloff, FirstTileFigures) {
  int peak = 0, smallest = 255, nonZero = 0;
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c) {
      int v = static_cast<int>(puffFalloff(r, c));
      if (v == 0) continue;
      ++nonZero;
      peak = std::max(peak, v);
      smallest = std::min(smallest, v);
    }
  EXPECT_EQ(peak, 254);
  EXPECT_EQ(smallest, 13);
  EXPECT_EQ(nonZero, 716);
  for (auto rc : {std::pair{15, 15}, {15, 16}, {16, 15}, {16, 16}})
    EXPECT_EQ(static_cast<int>(puffFalloff(rc.first, rc.second)), 254);
  for (int i = 0; i < kTileSize; ++i) {
    EXPECT_EQ(puffFalloff(0, i), 0.0);
    EXPECT_EQ(puffFalloff(i, 31), 0.0);
  }
}

TEST(PuffTile, BlendTruncatesTwoThirdsOldOneThirdFresh) {
  EXPECT_EQ(blendedTexel(100, 200.0f), 133);
  EXPECT_EQ(blendedTexel(255, 254.9f), 254);
  EXPECT_EQ(blendedTexel(0, 0.0f), 0);
  EXPECT_EQ(blendedTexel(255, 255.0f), 255);
}

TEST(PuffTile, SpeckleCapsAt255AndStopsAfterSixOddDraws) {
  // Three odd, then even: +1 +2 +4 from 250 ends at 255, not 257; then an
  // even draw ends the darkening at once.
  uint32_t seed = seedWithParities({1, 1, 1, 0, 0});
  freshTexture();
  std::memset(puffTexture.tile, 250, sizeof puffTexture.tile);
  seedRand15(seed);
  speckleTile(&puffTexture);
  EXPECT_EQ(puffTexture.tile[2 * kTileSize + 2], 255);

  // Six odd draws end the brightening without a seventh draw, so the next
  // draw (even) belongs to the darkening.
  seed = seedWithParities({1, 1, 1, 1, 1, 1, 0});
  std::memset(puffTexture.tile, 100, sizeof puffTexture.tile);
  seedRand15(seed);
  speckleTile(&puffTexture);
  EXPECT_EQ(puffTexture.tile[2 * kTileSize + 2], 163);
  EXPECT_EQ(rand15State(), stateAfterSpeckle(seed, 28 * 28));
  // The border rows and columns 0, 1, 30, 31 are left alone.
  for (int i = 0; i < kTileSize; ++i) {
    EXPECT_EQ(puffTexture.tile[1 * kTileSize + i], 100);
    EXPECT_EQ(puffTexture.tile[i * kTileSize + 30], 100);
  }
}

TEST(PuffTile, SmoothingWeighsTheCentreFourToOne) {
  freshTexture();
  puffTexture.tile[10 * kTileSize + 10] = 80;
  smoothTile(&puffTexture);
  EXPECT_EQ(puffTexture.tile[10 * kTileSize + 10], 40);
  EXPECT_EQ(puffTexture.tile[9 * kTileSize + 10], 10);
  EXPECT_EQ(puffTexture.tile[10 * kTileSize + 11], 10);
  EXPECT_EQ(puffTexture.tile[9 * kTileSize + 9], 0);
}

TEST(PuffAtlas, CellsBordersChannelsAndTheLastBlend) {
  freshTexture();
  seedRand15(31337);
  synthesizePuffAtlas(&puffTexture);
  long lit = 0;
  for (int row = 0; row < kAtlasSize; ++row)
    for (int column = 0; column < kAtlasSize; ++column) {
      ASSERT_EQ(luminance(row, column), alpha(row, column));
      int r = row % kTileSize, c = column % kTileSize;
      if (r == 0 || r == 31 || c == 0 || c == 31) {
        ASSERT_EQ(luminance(row, column), 0);
      }
      lit += luminance(row, column) != 0;
    }
  EXPECT_GT(lit, 64L * 600);
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c) {
      int expected = (luminance(224 + r, 192 + c) + luminance(r, c)) / 2;
      ASSERT_EQ(luminance(224 + r, 224 + c), expected) << r << "," << c;
    }
}

TEST(PuffAtlas, SameGeneratorStateGivesTheSameAtlasAndDrawCount) {
  freshTexture();
  seedRand15(4711);
  synthesizePuffAtlas(&puffTexture);
  std::vector<uint8_t> first(puffTexture.atlas, puffTexture.atlas + sizeof puffTexture.atlas);
  uint32_t stateAfterFirst = rand15State();

  freshTexture();
  seedRand15(4711);
  synthesizePuffAtlas(&puffTexture);
  EXPECT_EQ(std::memcmp(first.data(), puffTexture.atlas, first.size()), 0);
  EXPECT_EQ(rand15State(), stateAfterFirst);
  // 63 speckled tiles of 28 x 28 texels; the last cell draws nothing.
  EXPECT_EQ(stateAfterFirst, stateAfterSpeckle(4711, 63 * 28 * 28));
}

TEST(PuffTextureUpload, MipmappedLuminanceAlphaLeftBound) {
  TestSurface surface(16, 16);
  freshTexture();
  buildPuffTexture(&puffTexture);
  GLint bound = 0, minFilter = 0, magFilter = 0, wrapS = 0, unpack = 0, smallest = 0, format = 0;
  GLfloat envMode = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &smallest);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
  EXPECT_NE(bound, 0);
  EXPECT_EQ(static_cast<GLuint>(bound), puffTexture.textureName);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(magFilter, GL_LINEAR);
  EXPECT_EQ(wrapS, GL_REPEAT);
  EXPECT_EQ(unpack, 1);
  EXPECT_EQ(smallest, 1) << "the chain goes down to 1 x 1";
  EXPECT_TRUE(format == GL_LUMINANCE_ALPHA || format == GL_LUMINANCE8_ALPHA8 || format == 2);
  EXPECT_EQ(envMode, static_cast<GLfloat>(GL_MODULATE));
  std::vector<uint8_t> level0(kAtlasSize * kAtlasSize * 2);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, level0.data());
  EXPECT_EQ(std::memcmp(level0.data(), puffTexture.atlas, level0.size()), 0);
}
