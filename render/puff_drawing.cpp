// drawPuffs and approxLength. Every named value is held in single precision;
// the age is formed in double from the single-precision birth time.
#include "render/puff_drawing.h"

#include "platform/opengl.h"
#include "sim/puff_store.h"
#include "sim/swirl.h"

#include <cmath>

namespace {

// Turns the live puffs of a store into textured, coloured quads in its client arrays and draws
// them. fillPuffArrays gathers the frame's constants into one PuffView, then appendPuff retires,
// skips or appends each live puff. The count grows only on an append, so the quads stay packed
// from the start of the arrays. Filling also changes the store, marking old puffs dead and moving
// on the texture frame of those appended, so each call counts as a step of the animation.
struct PuffView {
  float scale;
  float halfWidth;
  float halfHeight;
  float maxSize;
  float width;
  float height;
  double time;
  float growth;
  float intensity;
};

struct ScreenEnds {
  float sx, sy;  // projected now
  float ox, oy;  // projected before the last move
};

}  // namespace

double approxLength(float a, float b) {
  double A = std::fabs(a);
  double B = std::fabs(b);
  double m = A < B ? A : B;
  return A + B - m * 0.5 - m * 0.25 + m * 0.0625;
}

static PuffView viewOf(PuffViewport viewport, const Swirl* swirl, float intensity) {
  PuffView view;
  view.width = viewport.width;
  view.height = viewport.height;
  view.scale = static_cast<float>(view.width / 1024.0);
  view.halfWidth = static_cast<float>(view.width * 0.5);
  view.halfHeight = static_cast<float>(view.height * 0.5);
  // This is the size formula of appendPuff at age 2.5, so with a positive growth rate puffs retire
  // at that age whatever the rate or window width.
  view.maxSize = static_cast<float>((2.5 * swirl->puffGrowthRate + 25000) * view.scale);
  view.time = swirl->time;
  view.growth = swirl->puffGrowthRate;
  view.intensity = intensity;
  return view;
}

// The 50-pixel margin keeps puffs whose centre is just outside but whose quad reaches in. Both
// depths must be at least 25, which keeps the later divisions by them away from zero.
static bool isVisible(const PuffView& view, float sx, float sy, float z, float oldZ) {
  return sx <= view.width + 50.0f && sx >= -50.0f && sy <= view.height + 50.0f &&
         sy >= -50.0f && z >= 25.0f && oldZ >= 25.0f;
}

// Both axes are scaled by the window's width, so shapes keep their proportions. Coordinate 100 at
// depth 512, width 1024 and half 512 gives 712.
static float project(float coordinate, float width, float depth, float half) {
  return static_cast<float>(static_cast<double>(coordinate) * width / depth + half);
}

static float held(double value) { return static_cast<float>(value); }

// Builds the quad around the line from old to new end. Each end is pushed out by the motion plus
// about w, then widened sideways by w at the new end and w2 at the old. Moving from (0, 0) to (10,
// 0) with both widths 5 gives (25, 5), (25, -5), (-15, -5), (-15, 5).
static void writeCorners(float* out, const ScreenEnds& e, float w, float w2) {
  float dx = held(static_cast<double>(e.sx) - e.ox);
  float dy = held(static_cast<double>(e.sy) - e.oy);
  float length = held(approxLength(dx, dy));
  float a = 0, b = 0;
  // Guards the division. Without motion on screen all four corners fall on one point.
  if (length != 0) {
    a = held(static_cast<double>(w) / length);
    b = held(static_cast<double>(w2) / length);
  }
  float A = held(1.0 + a);
  float dxa = held(static_cast<double>(dx) * a), dya = held(static_cast<double>(dy) * a);
  float dxb = held(static_cast<double>(dx) * b), dyb = held(static_cast<double>(dy) * b);
  float dxA = held(static_cast<double>(dx) * A), dyA = held(static_cast<double>(dy) * A);
  double sx = e.sx, sy = e.sy, ox = e.ox, oy = e.oy;
  const float corners[8] = {
      held(sx + dxA - dya), held(sy + dyA + dxa), held(sx + dxA + dya), held(sy + dyA - dxa),
      held(ox - dxA + dyb), held(oy - dyA - dxb), held(ox - dxA - dyb), held(oy - dyA + dxb),
  };
  for (int i = 0; i < 8; ++i) out[i] = corners[i];
}

// The frame picks a cell of the 8 x 8 atlas, row by row: frame 10 is column 2, row 1, so s starts
// at 0.25 and t at 0.125.
static void writeTexCoords(float* out, uint32_t frame) {
  float s0 = held((frame % 8) * 0.125);
  float t0 = held((frame / 8) * 0.125);
  float s1 = held(s0 + 0.125);
  float t1 = held(t0 + 0.125);
  const float coords[8] = {s0, t0, s0, t1, s1, t1, s1, t0};
  for (int i = 0; i < 8; ++i) out[i] = coords[i];
}

static void writeColours(float* out, const PuffBatch& batch, int j, float fade) {
  const float colour[4] = {held(static_cast<double>(fade) * batch.red[j]),
                           held(static_cast<double>(fade) * batch.green[j]),
                           held(static_cast<double>(fade) * batch.blue[j]),
                           held(static_cast<double>(fade) * batch.alpha[j])};
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i < 4; ++i) out[corner * 4 + i] = colour[i];
}

// Returns whether the puff was appended at position `count`.
static bool appendPuff(const PuffView& view, PuffStore* store, PuffBatch& batch, int j,
                       int count) {
  float size = held(((view.time - batch.birthTime[j]) * view.growth + 25000) * view.scale);
  if (size >= view.maxSize) {
    batch.dead[j] = 1;  // too old, whether visible or not
    return false;
  }
  ScreenEnds ends;
  ends.sx = project(batch.x[j], view.width, batch.z[j], view.halfWidth);
  ends.sy = project(batch.y[j], view.width, batch.z[j], view.halfHeight);
  // The puff stays alive and keeps its frame, so it can show again later.
  if (!isVisible(view, ends.sx, ends.sy, batch.z[j], batch.oldZ[j])) return false;
  float w = held(static_cast<double>(size) / batch.z[j]);
  float w2 = held(static_cast<double>(size) / batch.oldZ[j]);
  if (w < 1) w = 1;
  if (w2 < 1) w2 = 1;
  ends.ox = project(batch.oldX[j], view.width, batch.oldZ[j], view.halfWidth);
  ends.oy = project(batch.oldY[j], view.width, batch.oldZ[j], view.halfHeight);

  writeCorners(store->vertices + count * 8, ends, w, w2);
  // Advanced before use, going from 63 back to 0.
  batch.frame[j] = batch.frame[j] + 1 == 64 ? 0 : batch.frame[j] + 1;
  writeTexCoords(store->texCoords + count * 8, batch.frame[j]);
  // With a growth rate of 10000 a new puff has half the maximum size and starts at 0.875; at
  // retirement the value nears 0.375.
  float fade = held(1.375 - static_cast<double>(size) / view.maxSize);
  fade = held(static_cast<double>(fade) * view.intensity);
  writeColours(store->colours + count * 16, batch, j, fade);
  return true;
}

// No bounds are tested while appending, so the arrays need room for every slot of every batch: 8
// vertex, 8 texture and 16 colour floats each.
int fillPuffArrays(PuffViewport viewport, const Swirl* swirl, PuffStore* store,
                   float intensity) {
  PuffView view = viewOf(viewport, swirl, intensity);
  int count = 0;
  for (int b = 0; b < kPuffBatches; ++b) {
    PuffBatch& batch = store->batches[b];
    for (int j = 0; j < kPuffSlots; ++j)
      if (batch.dead[j] == 0 && appendPuff(view, store, batch, j, count)) ++count;
  }
  return count;
}

void drawPuffs(PuffViewport viewport, const Swirl* swirl, PuffStore* store, float intensity) {
  int count = fillPuffArrays(viewport, swirl, store, intensity);
  // Stride 0 means tightly packed. The arrays are read only if their client states have been
  // enabled beforehand.
  glColorPointer(4, GL_FLOAT, 0, store->colours);
  glVertexPointer(2, GL_FLOAT, 0, store->vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, store->texCoords);
  glDrawArrays(GL_QUADS, 0, 4 * count);
}
