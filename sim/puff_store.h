// The puff pool: 3600 puffs in 900 batches of four, held field by field, with
// the emission cursor and the client arrays the puffs are drawn from.
#pragma once

#include <cstdint>

struct Swirl;

constexpr int kPuffBatches = 900;
constexpr int kPuffSlots = 4;
constexpr int kPuffCount = kPuffBatches * kPuffSlots;
constexpr int kPuffCorners = kPuffCount * 4;

struct PuffBatch {
  float red[kPuffSlots];
  float green[kPuffSlots];
  float blue[kPuffSlots];
  float alpha[kPuffSlots];
  float x[kPuffSlots];
  float y[kPuffSlots];
  float z[kPuffSlots];
  float oldX[kPuffSlots];
  float oldY[kPuffSlots];
  float oldZ[kPuffSlots];
  float velocityX[kPuffSlots];
  float velocityY[kPuffSlots];
  float velocityZ[kPuffSlots];
  int32_t dead[kPuffSlots];  // 0 live, 1 dead
  float birthTime[kPuffSlots];
  uint32_t frame[kPuffSlots];  // animation frame 0..63
};

struct PuffStore {
  PuffBatch batches[kPuffBatches];
  int32_t emitBatch;  // the emission cursor
  int32_t emitSlot;
  float lastEmitTime;
  int32_t firstUpdate;
  float lastAttractorPosition[3];
  float vertices[kPuffCorners * 2];
  float colours[kPuffCorners * 4];
  float texCoords[kPuffCorners * 2];
};

/// Resets the cursor and draws a starting attractor position (three draws).
void initPuffStore(PuffStore* store);
/// Emits from the attractor towards the emitters, then pulls, damps,
/// retires and moves every live puff.
void updatePuffs(const Swirl* swirl, PuffStore* store);
