// The puff texture: a 256 x 256 luminance-alpha atlas of 8 x 8 cells, each a
// soft speckled blob derived from the one before it, built once per process.
#pragma once

#include <cstdint>

constexpr int kTileSize = 32;
constexpr int kAtlasCells = 8;
constexpr int kAtlasSize = kTileSize * kAtlasCells;

/// One per saver; the saver's state holds it. Value-initialised it is as a
/// new process has it.
struct PuffTexture {
  uint8_t tile[kTileSize * kTileSize] = {};        // the tile built last
  uint8_t atlas[kAtlasSize * kAtlasSize * 2] = {};  // luminance then alpha per texel
  uint32_t textureName = 0;
  bool firstTile = true;                            // the next tile starts from the falloff alone
};

/// Synthesises every cell and uploads the atlas with its mipmaps, left bound.
/// Needs the saver's rendering context current.
void buildPuffTexture(PuffTexture* texture);
/// Uploads the atlas built earlier into the current context, left bound:
/// a saver window made again in the same process draws with the same puffs.
void uploadPuffAtlas(PuffTexture* texture);
/// The synthesis alone: fills every cell of the atlas.
void synthesizePuffAtlas(PuffTexture* texture);

/// The radial falloff at tile texel (row, column), in double precision.
double puffFalloff(int row, int column);
/// Two thirds of the old texel, one third of the fresh falloff, truncated.
uint8_t blendedTexel(uint8_t old, float fresh);
void generateTile(PuffTexture* texture);
void speckleTile(PuffTexture* texture);
void smoothTile(PuffTexture* texture);
void copyTileToAtlas(PuffTexture* texture, int firstRow, int firstColumn);
void blendWithFirstTile(PuffTexture* texture);
