// Puff drawing: each live puff becomes one quad in window pixels, stretched
// along its motion on screen, widening and fading with age.
#pragma once

struct Swirl;
struct PuffStore;

/// The window's client area in pixels, as the scene holds it.
struct PuffViewport {
  float width;
  float height;
};

/// Retires puffs that reached their age, fills the client arrays with the
/// visible ones and draws them with one glDrawArrays call.
void drawPuffs(PuffViewport viewport, const Swirl* swirl, PuffStore* store, float intensity);
/// max(|a|, |b|) + 5/16 min(|a|, |b|): a square-root-free vector length.
double approxLength(float a, float b);
/// The array filling of drawPuffs without the GL calls; returns the count.
int fillPuffArrays(PuffViewport viewport, const Swirl* swirl, PuffStore* store, float intensity);
