// Synthesis and upload of the puff texture. Every real-to-byte conversion
// truncates; loop orders fix which texel takes which random draw.
#include "render/puff_texture.h"

#include "platform/opengl.h"
#include "base/random.h"

#include <cmath>

// Synthesises an animated puff as 64 atlas cells in memory and hands the result to OpenGL. One
// working tile is carried from cell to cell: generateTile reshapes what the last step left, and
// copyTileToAtlas stores each stage. The final cell is instead mixed with the first, which eases
// the jump when the frames start over. uploadPuffAtlas only reads the finished atlas, so it can be
// repeated without a new synthesis.
static const double kPi = 3.141592653589793;

static int tileIndex(int row, int column) { return row * kTileSize + column; }

// The luminance byte of an atlas texel; its alpha is the next byte.
static int atlasIndex(int atlasRow, int atlasColumn) {
  return (atlasRow * kAtlasSize + atlasColumn) * 2;
}

static uint8_t& tileAt(PuffTexture* texture, int row, int column) {
  return texture->tile[tileIndex(row, column)];
}

// The centre 15.5 lies between texels, so the blob is symmetric. The cosine would reach zero at
// distance 15.5 and go negative beyond; the cut at 15 keeps results non-negative for the byte cast
// and leaves the outermost rows and columns at 0.
double puffFalloff(int row, int column) {
  double dr = row - 15.5;
  double dc = column - 15.5;
  float d = static_cast<float>(std::sqrt(dr * dr + dc * dc));
  if (d > 15.0f) return 0.0;
  return 255 * std::cos(d * kPi / 31);
}

// An old 90 with a fresh 240 gives (90 + 240 + 90) / 3 = 140.
uint8_t blendedTexel(uint8_t old, float fresh) {
  double previous = old;
  return static_cast<uint8_t>(static_cast<float>((previous + fresh + previous) / 3));
}

// firstTile must be set before a synthesis starts, or the first cell blends with whatever the tile
// held.
void generateTile(PuffTexture* texture) {
  if (texture->firstTile) {
    texture->firstTile = false;
    for (int r = 0; r < kTileSize; ++r)
      for (int c = 0; c < kTileSize; ++c)
        tileAt(texture, r, c) = static_cast<uint8_t>(puffFalloff(r, c));
  } else {
    for (int r = 0; r < kTileSize; ++r)
      for (int c = 0; c < kTileSize; ++c) {
        tileAt(texture, r, c) =
            blendedTexel(tileAt(texture, r, c), static_cast<float>(puffFalloff(r, c)));
      }
  }
  speckleTile(texture);
  smoothTile(texture);
  smoothTile(texture);
}


void speckleTile(PuffTexture* texture) {
  for (int r = 2; r <= 29; ++r)
    for (int c = 2; c <= 29; ++c) {
      int texel = tileAt(texture, r, c);
      // Each step is capped as it is taken; once at 255 it stays there.
      for (int step = 1; step <= 32; step *= 2) {
        if (rand15() % 2 == 0) break;
        texel = texel + step > 255 ? 255 : texel + step;
      }
      for (int step = 1; step <= 32; step *= 2) {
        if (rand15() % 2 == 0) break;
        texel = texel - step < 0 ? 0 : texel - step;
      }
      tileAt(texture, r, c) = static_cast<uint8_t>(texel);
    }
}

void smoothTile(PuffTexture* texture) {
  // Results wait here so that each sum uses unsmoothed neighbours. The weights total 8, so a byte
  // cannot overflow: 80 among four 40s gives 60.
  uint8_t scratch[kTileSize * kTileSize];
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 30; ++c) {
      int sum = 4 * tileAt(texture, r, c) + tileAt(texture, r - 1, c) +
                tileAt(texture, r + 1, c) + tileAt(texture, r, c - 1) + tileAt(texture, r, c + 1);
      scratch[r * kTileSize + c] = static_cast<uint8_t>(sum / 8);
    }
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 30; ++c) tileAt(texture, r, c) = scratch[r * kTileSize + c];
}

// Reads cell 0 from the atlas, so that cell must have been copied already.
void blendWithFirstTile(PuffTexture* texture) {
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c)
      tileAt(texture, r, c) =
          static_cast<uint8_t>((tileAt(texture, r, c) + texture->atlas[atlasIndex(r, c)]) / 2);
}

void copyTileToAtlas(PuffTexture* texture, int firstRow, int firstColumn) {
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c) {
      int texel = atlasIndex(firstRow + r, firstColumn + c);
      texture->atlas[texel] = tileAt(texture, r, c);
      texture->atlas[texel + 1] = tileAt(texture, r, c);
    }
}

void synthesizePuffAtlas(PuffTexture* texture) {
  const int lastCell = kAtlasCells * kAtlasCells - 1;
  for (int cell = 0; cell <= lastCell; ++cell) {
    if (cell == lastCell)
      blendWithFirstTile(texture);
    else
      generateTile(texture);
    // Cell 10 goes to row 32, column 64, the same row-by-row order writeTexCoords uses for frames.
    copyTileToAtlas(texture, kTileSize * (cell / kAtlasCells), kTileSize * (cell % kAtlasCells));
  }
}

void uploadPuffAtlas(PuffTexture* texture) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  texture->textureName = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter needs a complete set of mipmaps, which gluBuild2DMipmaps supplies.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 2, kAtlasSize, kAtlasSize, GL_LUMINANCE_ALPHA,
                    GL_UNSIGNED_BYTE, texture->atlas);
  // Multiplies texels by the vertex colour, which is how a puff's tint and fade reach the screen.
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void buildPuffTexture(PuffTexture* texture) {
  synthesizePuffAtlas(texture);
  uploadPuffAtlas(texture);
}
