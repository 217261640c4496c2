// Written files put in place all at once, the old ones kept aside under a
// second name until the run is done, and taken back when it is not.
#pragma once

#include "platform/headless/output_file.h"

#include <string>

/// Renames a written temporary file over its final name. With `keepOld`,
/// an old file there stays reachable under a second name, so that
/// takeBack can put it back. False with a reason, the old file in place.
bool putInPlace(OutputFile* output, bool keepOld, std::string* why);
/// Undoes putInPlace: the old file goes back, or a new one goes.
void takeBack(OutputFile* output);
/// Forgets the old file kept by putInPlace: the run is done.
void dropKept(OutputFile* output);
/// Drops a temporary file that was not put in place.
void discardOutput(OutputFile* output);
