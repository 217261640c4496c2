// Writing a presented frame as an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <cstdio>

/// Writes RGBA pixels given bottom row first (as OpenGL reads them) to an
/// open file, top row first, and flushes it. False on any failure, with the
/// errno of a failed write in `writeError` (0 when libpng itself failed).
bool writePng(FILE* file, int width, int height, const uint8_t* rgbaBottomUp, int* writeError);
