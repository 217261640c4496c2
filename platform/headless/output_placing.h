// Written files put in place all at once, the old ones kept aside under a
// second name until the run is done, and taken back when it is not.
#pragma once

#include "platform/headless/output_record.h"

#include <string>

/// Chooses, before any move, the second name putInPlace keeps an old
/// file under (none when there is no old file), so that a record of the
/// moves can name it. False with a reason.
bool chooseKeptName(OutputFile* output, std::string* why);
/// Renames a written temporary file over its final name. With `keepOld`,
/// an old file there stays reachable under a second name, so that
/// takeBack can put it back. False with a reason, the old file in place.
bool putInPlace(OutputFile* output, bool keepOld, std::string* why);
/// Undoes putInPlace: the old file goes back, or a new one goes.
void takeBack(OutputFile* output);
/// Forgets the old file kept by putInPlace: the run is done.
void dropKept(OutputFile* output);
