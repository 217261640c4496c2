// The window icon: the pictures the build renders of the saver itself,
// read from beside the program (the build tree) or from where they are
// installed, in the form _NET_WM_ICON holds.
#pragma once

#include <vector>

/// Width, height, then that many ARGB pixels, for each size found; empty
/// when no icon file can be read.
std::vector<unsigned long> readWindowIcon();
