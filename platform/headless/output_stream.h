// The animation's output, written while the run goes on: an unnamed file
// beside the one it replaces (or in TMPDIR for anything else), named or
// copied where it goes once the run is done.
#pragma once

#include "platform/headless/output_record.h"

#include <string>

/// For an output written while the run goes on (the animation): opens the
/// file it goes into meanwhile, as `streamFd`. That file has no name (one
/// beside a file to replace; in TMPDIR for anything else), so a run killed
/// any way leaves nothing. False with a reason.
bool openStream(OutputFile* output, std::string* why);
/// A finished stream: a file to replace gets its temporary name beside it,
/// waiting for putInPlace; anything else is written from it where it is.
WriteEnd writeStreamed(OutputFile* output, std::string* why);
