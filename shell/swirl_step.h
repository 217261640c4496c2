// One swirl's step in a frame: it moves (the simulation), then its live
// puffs are drawn (the renderer).
#pragma once

struct SceneState;
struct Swirl;

/// moveSwirl, then draws the swirl's live puffs.
void stepSwirl(SceneState* scene, Swirl* swirl, double brightnessFactor);
