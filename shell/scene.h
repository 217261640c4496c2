// The scene: the drawing surface and the list of swirls of the active preset.
#pragma once

#include "platform/os.h"

struct Swirl;

struct SceneState {
  HDC deviceContext;
  HGLRC renderContext;  // none when context creation failed
  float width;          // viewport size in pixels
  float height;
  Swirl* swirls;        // head of the list, last created first
};

/// Builds the active preset's swirls, sizes the viewport, sets fixed GL state.
void buildPreset(HWND window, SceneState* scene);
/// Viewport and 2-D projection of the client area, on the active scene.
void resizeViewport(int width, int height);
/// The OpenGL state that holds for the life of the context.
void applyFixedGlState(SceneState* scene);
/// One frame: fade the kept picture, step and draw every swirl, swap.
void drawFrame(SceneState* scene);
/// Frees every swirl and the active scene record; none is active after.
void destroyScene();
