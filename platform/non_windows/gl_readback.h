// Reading the kept picture back, for both drawing backends.
#pragma once

#include <cstdint>

/// The back buffer of the current context, RGBA, bottom row first; false on
/// any OpenGL error (earlier errors are cleared first: the saver never looks).
bool readBackBuffer(int width, int height, uint8_t* rgba);
