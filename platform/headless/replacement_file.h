// The file a picture is written to beside the one it replaces: its free
// name (NAME.partial-XXXXXX, cut to what the folder takes), its mode and
// owner, and the writing of it.
#pragma once

#include "platform/headless/output_record.h"

#include <cstddef>
#include <string>

/// The longest name the folder of `path` takes.
size_t longestName(const std::string& path);
/// A new private file beside the final one: its descriptor, or -1 with errno.
int makeTemporary(const std::string& finalPath, std::string* tempPath);
/// Gives `fd` the mode (and owner, where it can) of the regular file at
/// `finalPath`, or what a plain create gives.
void giveFinalPermissions(int fd, const std::string& finalPath);
/// A name beside `finalPath` that nothing has: made by mkstemp, then freed.
bool freeName(const std::string& finalPath, std::string* name);
/// Gives the unnamed file `fd` a free temporary name beside `finalPath`;
/// false with the errno otherwise.
bool nameUnnamed(int fd, const std::string& finalPath, std::string* tempPath, int* error);
/// Writes the content into a new temporary file beside the output, which
/// waits there for putInPlace; not Written: nothing is left.
WriteEnd writeReplacement(OutputFile* output, const OutputContent& content, std::string* why);
