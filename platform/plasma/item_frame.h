// One wallpaper item's saver, without Qt: a saver of its own (every screen
// its own smoke, in one process), its window over Qt's context, each frame
// drawn between Qt's state put aside and put back.
#pragma once

#include "shell/saver_state.h"

struct PlatformWindow;

struct ItemSaver {
  SaverState record;                // made current for its window's messages
  PlatformWindow* window = nullptr;  // null until its first frame
};

/// Draws one frame into the framebuffer Qt has bound (`width` x `height`),
/// making the saver at that size first when it has none or another size.
void drawItemFrame(ItemSaver* saver, int width, int height);
/// Ends the item's saver, in the context it drew with (current).
void endItemSaver(ItemSaver* saver);
