// One wallpaper item's saver, without Qt: its saver window over Qt's
// context, each frame drawn between Qt's state put aside and put back.
#pragma once

struct PlatformWindow;

struct ItemSaver {
  PlatformWindow* window;  // null until the first frame with the saver
};

/// Draws one frame into the framebuffer Qt has bound (`width` x `height`),
/// making the saver at that size first when it has none or another size;
/// an item without the process's saver gets opaque black.
void drawItemFrame(ItemSaver* saver, const void* item, int width, int height);
/// Ends the item's saver, in the context it drew with (current), and gives
/// the process's saver up.
void endItemSaver(ItemSaver* saver, const void* item);
