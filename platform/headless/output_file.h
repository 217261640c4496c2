// Where a picture goes. A regular file (or the one a symlink names, the link
// kept) is replaced atomically: written beside it and renamed over it,
// keeping its permission bits and owner. A device, FIFO or socket is written
// directly, never replaced. "-" is standard output. Everything that can be
// checked is checked before the first frame, leaving nothing behind.
#pragma once

#include "platform/headless/output_record.h"

#include <cstdint>
#include <cstdio>
#include <string>

/// Checks the path; for a file to replace, that a file can be made beside
/// it (the trial file is removed at once). False with one line of reason
/// (including strerror) otherwise.
bool prepareOutput(const std::string& path, OutputFile* output, std::string* why);

/// A picture for writePngPicture: RGBA, bottom row first.
struct PngPicture {
  int width;
  int height;
  const uint8_t* rgba;
};
bool writePngPicture(FILE* file, const void* picture, int* writeError);

/// A file to replace is written to its temporary file, which waits for
/// putInPlace; anything else is written where it is. Not Written: the
/// reason is in `why` (for Failed), nothing is left.
WriteEnd writeOutput(OutputFile* output, const OutputContent& content, std::string* why);
