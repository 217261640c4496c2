// The saver surface's size arithmetic, free of the connection: the logical
// size the compositor places it at, the integer scale of the outputs it is
// on, and the buffer's size in pixels from the two.
#pragma once

#include "platform/non_windows/default_size.h"
#include "platform/wayland/wayland_globals.h"

/// The size the compositor places the surface at: what its configure asked
/// (0 where the client may choose), else the logical size of output
/// `covered` for full screen (its first configure is 0x0), else (a window,
/// `covered` null) the window's own. False while the output's is unknown.
bool placedSize(int configuredWidth, int configuredHeight, const WaylandOutput* covered,
                int* width, int* height);

/// The integer scale of the outputs whose bits are set in `entered` (the
/// largest of those not gone); before the surface is on any, that of output
/// `covered`, or for a window (`covered` -1) the largest there is, else 1.
int integerScale(const WaylandOutput* outputs, int count, unsigned entered, int covered);

/// The buffer at the output's own pixels: the logical size times the
/// fractional scale (in 120ths) where one is told and shown through a
/// viewport (`scale120` > 0), else times the integer scale.
void bufferPixelSize(int width, int height, int scale120, int scale, int* pixelWidth,
                     int* pixelHeight);
