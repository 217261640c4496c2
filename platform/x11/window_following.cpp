// The saver's X window as it changes: a size that has held makes the saver
// again, map and cover and the monitors' power say whether to draw.
#include "platform/x11/window_following.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/saver_rebuild.h"
#include "platform/x11/glx_backend.h"
#include "platform/x11/screen_power.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_windows.h"

void noteSize(X11Host* host, const XConfigureEvent& event) {
  int width = 0, height = 0;
  if (resizedTo(&host->window, event, &width, &height)) noteWantedSize(&host->wanted, width, height);
}

// The saver takes its size at creation only: a new size is a new saver.
void followResize(X11Host* host) {
  if (!sizeChangeSettled(&host->wanted, host->saver)) return;
  host->saver = remakeSaverAt(host->saver, glxBackend(), &host->surface, host->wanted);
  if (!host->saver) {
    report("cannot create the saver window again at the new size");
    host->closing = true;
  }
}

void noteHiddenBy(X11Host* host, HiddenBy cause, bool hidden) {
  if (noteHidden(&host->visibility, cause, hidden)) host->drawNow = true;
}

// Map and unmap of the window, or of a preview's parent (which hides the
// child with it), are asked again of the server: only a viewable window
// can be seen.
bool followVisibility(X11Host* host, const XEvent& event) {
  const X11Window& window = host->window;
  switch (event.type) {
    case MapNotify:
    case UnmapNotify:
      if (event.xany.window != window.window && event.xany.window != window.sizeSource)
        return false;
      noteHiddenBy(host, kHiddenUnmapped, !windowViewable(window.display, window.window));
      return true;
    case VisibilityNotify:
      if (event.xvisibility.window != window.window) return false;
      noteHiddenBy(host, kHiddenCovered, event.xvisibility.state == VisibilityFullyObscured);
      return true;
    default:
      return false;
  }
}

// A monitor that was off is on again after input: asked at once, not at
// the next second.
void followScreenPower(X11Host* host, uint64_t now, bool askNow) {
  bool off = false;
  if (askScreenPower(&host->power, host->window.display, now, askNow, &off))
    noteHiddenBy(host, kHiddenScreenOff, off);
}
