// The saver made again at a window's settled new size.
#include "platform/non_windows/saver_rebuild.h"

#include "platform/non_windows/backend.h"
#include "platform/non_windows/saver_window.h"

// Decides when a saver must be remade and remakes it; sizeSettled uses up the change even when the
// size turns out to match.
bool sizeChangeSettled(SettlingSize* wanted, HWND saver) {
  if (!sizeSettled(wanted)) return false;
  return !saver || wanted->width != saver->width || wanted->height != saver->height;
}

HWND remakeSaverAt(HWND saver, const SurfaceBackend* backend, void* surface, const SettlingSize& size) {
  // The old window goes first, because createSaverWindowOn returns null while one exists.
  if (saver) destroySaverWindow(saver);
  return createSaverWindowOn(backend, surface, size.width, size.height);
}
