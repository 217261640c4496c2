// The parts of a path the headless outputs take apart: the folder that
// holds a file, and where its last name starts.
#pragma once

#include <cstddef>
#include <string>

/// The folder `path` is in: "." for a bare name, "/" for one at the root.
std::string folderOf(const std::string& path);
/// Where the last component of `path` starts.
size_t nameStart(const std::string& path);
