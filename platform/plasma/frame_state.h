// The OpenGL state around each of the saver's frames in Qt Quick's shared
// context: the saver set its fixed state once, at creation, as in a context
// of its own; Qt changes much of it between frames and expects its own back.
#pragma once

/// Qt's program, buffers and attribute arrays put aside, and the saver's
/// fixed state (blending, alpha test, matrices, client arrays, its puff
/// texture) set again over a `width` x `height` framebuffer.
void enterSaverState(int width, int height, unsigned puffTexture);
/// Makes the picture opaque (the saver's blending leaves alpha below 1,
/// which Qt would blend with what lies under the item) and leaves no state
/// of the saver's for Qt: no program, buffers unbound, client arrays and
/// fixed-function switches off, the texture unbound, no error pending.
void leaveSaverState();
