// From X events to the host's record: keys, buttons, motion, focus and the
// window manager's close become the close rules' input; the rest is the
// window's or the monitors' news.
#include "platform/x11/x11_events.h"

#include "platform/common/close_rules.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/visibility.h"
#include "platform/x11/monitor_following.h"
#include "platform/x11/monitor_takeover.h"
#include "platform/x11/monitors.h"
#include "platform/x11/window_following.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace {

// The close rules' view of an X input event; false for one that is not the
// user's input to the saver.
bool translateInput(const X11Window& window, const XEvent& event, InputEvent* input) {
  *input = InputEvent{InputKind::KeyDown, 0, 0, false};
  switch (event.type) {
    case KeyPress: {
      XKeyEvent key = event.xkey;  // XLookupKeysym takes it by pointer, not const
      input->closingKey = isClosingKey(static_cast<uint32_t>(XLookupKeysym(&key, 0)));
      return true;
    }
    case ButtonPress:
      input->kind = InputKind::ButtonDown;
      return true;
    case MotionNotify:
      input->kind = InputKind::PointerMoved;
      input->x = event.xmotion.x_root;
      input->y = event.xmotion.y_root;
      return true;
    case FocusIn:
    case FocusOut: {
      // Focus moved by a grab, or within the window, is not the user's.
      const XFocusChangeEvent& focus = event.xfocus;
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return false;
      if (focus.detail == NotifyInferior || focus.detail == NotifyPointer) return false;
      input->kind = event.type == FocusIn ? InputKind::FocusGained : InputKind::FocusLost;
      return true;
    }
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) != window.closeRequest ||
          window.closeRequest == 0)
        return false;
      input->kind = InputKind::CloseRequest;
      return true;
    default:
      return false;
  }
}

void handleEvent(X11Host* host, const XEvent& event) {
  // The leader's window is another's: none of its events is ours.
  if (followLeaderEvent(&host->plan.takeover, event)) return;
  if (host->plan.followsMonitors && monitorsMayHaveChanged(host->window.display, event)) {
    noteMonitorsChanged(&host->plan);
    return;
  }
  if (event.type == ConfigureNotify) {
    noteSize(host, event.xconfigure);
    return;
  }
  if (followVisibility(host, event)) return;
  if (event.type == DestroyNotify && event.xdestroywindow.window == host->window.window) {
    host->windowGone = true;
    host->closing = true;
    return;
  }
  InputEvent input;
  if (!translateInput(host->window, event, &input)) return;
  if (inputCloses(&host->watch, input)) host->closing = true;
  if (host->visibility.hiddenBy & kHiddenScreenOff) followScreenPower(host, monotonicMs(), true);
}

}  // namespace

void drainEvents(X11Host* host) {
  Display* display = host->window.display;
  while (!host->closing && XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(host, event);
  }
}
