// Which wallpaper item has the process's saver. The saver's state is one
// per process for now, so the first item to draw takes it and the others
// show black until it is given up.
#pragma once

/// Whether `item` has the saver, taking it if no one has.
bool claimSaver(const void* item);
/// Gives the saver up, if `item` has it.
void releaseSaver(const void* item);
