// The browser's drawing backend: a WebGL 1 context on the page's canvas.
#pragma once

#include "platform/non_windows/backend.h"

/// WebGL on #canvas: no alpha, no antialiasing, and the picture kept
/// between frames (preserveDrawingBuffer) unless a test asks otherwise.
const SurfaceBackend* webglBackend();
/// Whether contexts keep the drawing buffer (tests compare without).
void keepDrawingBuffer(bool keep);
/// The current context's drawing buffer, which the browser may make smaller
/// than the canvas asked for (past its largest, 5760x5760 on Chromium).
bool drawingBufferSize(int* width, int* height);
