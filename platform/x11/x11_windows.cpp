// Making the host's X windows. Our own windows get the saver's visual up
// front, since an X window's visual is fixed when it is made.
#include "platform/x11/x11_windows.h"

#include "platform/x11/glx_backend.h"
#include "platform/non_windows/default_size.h"
#include "platform/non_windows/stop_signals.h"
#include "platform/x11/window_manners.h"
#include "platform/x11/x11_display.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <ctime>

namespace {

// Opens, maps, follows and closes the one window the saver draws into, for each of the four modes.
// openX11Window resets the X11Window record, lets the mode's opener fill it, then maps a window
// made here and waits for its MapNotify before reading the size. takeInput has to come after that,
// because focus and grabs need a viewable window. A failed open and a normal end both go through
// closeX11Window, which relies on zero meaning "nothing held" in the record's handles.
const long kOwnEvents = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask |
                        StructureNotifyMask | VisibilityChangeMask;

// nanosleep wants seconds and nanoseconds apart: 1250 ms becomes 1 s and 250000000 ns. A signal
// cuts the sleep short and the rest is not slept, so callers must count on a shorter wait.
void pause(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&wait, nullptr);
}

// The same all-zero bitmap serves as shape and mask. A zero mask bit leaves the screen untouched,
// so nothing of the cursor shows and the black colour is only a required argument.
Cursor makeBlankCursor(Display* display, Window window) {
  static const char noBits[8] = {0};
  Pixmap empty = XCreateBitmapFromData(display, window, noBits, 8, 8);
  XColor black{};
  Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return cursor;
}

void nameWindow(Display* display, Window window, const char* title) {
  XStoreName(display, window, title);
  XClassHint hint;
  // The hint's fields are pointers to non-const char, so the names live in local arrays.
  // XSetClassHint has copied them into the request by the time it returns.
  char name[] = "wisps", className[] = "Wisps";
  hint.res_name = name;
  hint.res_class = className;
  XSetClassHint(display, window, &hint);
}

bool makeOwnWindow(Display* display, Window parent, int x, int y, int width, int height,
                   bool overrideRedirect, X11Window* out, std::string* why) {
  XVisualInfo* info = chooseSaverVisual(display);
  if (!info) {
    *why = "the display offers no double-buffered RGBA OpenGL visual";
    return false;
  }
  XSetWindowAttributes attributes{};
  // The colormap has to belong to the same visual as the window, or the server refuses the window
  // with BadMatch.
  out->colormap = XCreateColormap(display, parent, info->visual, AllocNone);
  attributes.colormap = out->colormap;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  // Needed even with a border width of 0: when the visual's depth differs from the parent's, the
  // default border, copied from the parent, makes creation fail with BadMatch.
  attributes.border_pixel = 0;
  // With override-redirect the window manager neither places nor decorates the window, so a
  // full-screen cover lands exactly where it is asked to.
  attributes.override_redirect = overrideRedirect ? True : False;
  attributes.event_mask = kOwnEvents;
  unsigned long mask = CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
  // The id comes back before the server has acted on the request. A refusal arrives later as an X
  // error, which waitUntilMapped looks for.
  out->window = XCreateWindow(display, parent, x, y, width, height, 0, info->depth, InputOutput,
                              info->visual, mask, &attributes);
  out->visual = info->visualid;
  out->ours = true;
  XFree(info);
  return true;
}

// Until the server has shown the window: focus and grabs need it viewable.
// An X error (the window could not be made) or a stop ends the wait.
bool waitUntilMapped(Display* display, Window window) {
  // At most 500 rounds with 10 ms pauses, so about five seconds before giving up.
  for (int waited = 0; waited < 5000; waited += 10) {
    // The round trip brings in errors and events caused by earlier requests, so the checks below
    // see them in this round.
    XSync(display, False);
    if (lastX11Error().happened || stopRequested()) return false;
    XEvent event;
    // Takes only the matching event off the queue; other events stay there for the event loop.
    if (XCheckTypedWindowEvent(display, window, MapNotify, &event)) return true;
    if (XCheckTypedWindowEvent(display, window, DestroyNotify, &event)) return false;
    pause(10);
  }
  return false;
}

// Only its size is of interest; StructureNotify can be shared with its owner.
void followSizeOf(Display* display, Window source, X11Window* out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, source, &attributes)) return;
  // XSelectInput replaces this client's whole mask on the window, so what it had already selected
  // is added back in.
  XSelectInput(display, source, attributes.your_event_mask | StructureNotifyMask);
  out->sizeSource = source;
}

bool openOrdinaryWindow(Display* display, X11Window* out, std::string* why) {
  Window root = DefaultRootWindow(display);
  if (!makeOwnWindow(display, root, 0, 0, kDefaultSaverWidth, kDefaultSaverHeight, false, out, why))
    return false;
  nameWindow(display, out->window, "Wisps");
  setWindowManners(display, out->window, "Wisps", false);
  out->closeRequest = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Joining this protocol makes the window manager send a message when the user closes the window,
  // rather than cut the connection.
  XSetWMProtocols(display, out->window, &out->closeRequest, 1);
  return true;
}

// Over one monitor, or over the whole root following its size.
bool openFullScreen(Display* display, const MonitorArea* monitor, X11Window* out,
                    std::string* why) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes rootArea;
  XGetWindowAttributes(display, root, &rootArea);
  // A monitor 1920 wide that lies right of another one gives x = 1920, since monitor areas are in
  // root coordinates.
  MonitorArea area = monitor ? *monitor : MonitorArea{0, 0, rootArea.width, rootArea.height};
  if (!makeOwnWindow(display, root, area.x, area.y, area.width, area.height, true, out, why))
    return false;
  nameWindow(display, out->window, "Screen Saver");
  setWindowManners(display, out->window, "Screen Saver", true);
  if (!monitor) followSizeOf(display, root, out);  // a monitor added or removed
  out->blankCursor = makeBlankCursor(display, out->window);
  XDefineCursor(display, out->window, out->blankCursor);
  return true;
}

bool openPreview(Display* display, Window parent, X11Window* out, std::string* why) {
  XWindowAttributes area;
  if (!XGetWindowAttributes(display, parent, &area)) return false;
  // An input-only window cannot have drawable children; the server would answer the creation below
  // with BadMatch.
  if (area.c_class == InputOnly) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(parent));
    *why = std::string("window ") + id + " is input-only: nothing can be drawn inside it";
    return false;
  }
  if (!makeOwnWindow(display, parent, 0, 0, area.width, area.height, false, out, why)) return false;
  nameWindow(display, out->window, "Preview");
  // Replaces the mask set at creation. Keys, clicks and motion are no longer selected here, so
  // they pass up to the parent. StructureNotify must stay, or waitUntilMapped would never see the
  // MapNotify.
  XSelectInput(display, out->window, StructureNotifyMask | VisibilityChangeMask);
  followSizeOf(display, parent, out);
  return true;
}

// Leaves colormap and blankCursor at zero and marks the window as not ours, so closeX11Window
// neither destroys it nor frees anything of it.
void adoptForeignWindow(Display* display, Window window, X11Window* out) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  out->window = window;
  out->visual = XVisualIDFromVisual(attributes.visual);
  out->ours = false;
  // Only to hear of its destruction and whether it can be seen; what it
  // receives is its owner's.
  XSelectInput(display, window, StructureNotifyMask | VisibilityChangeMask);
}

// Settles the window id for the two modes that use an existing window. The existence check also
// covers an id that came from xscreensaverTarget, so callers go on only with an id that was found.
bool targetWindow(Display* display, const X11Request& command, Window* target,
                  WindowFailure* failure, std::string* why) {
  *target = static_cast<Window>(command.windowId);
  if (command.xscreensaverWindow && !xscreensaverTarget(display, target, why)) {
    *failure = WindowFailure::BadWindowId;
    return false;
  }
  if (!windowExists(display, *target)) {
    *failure = WindowFailure::BadWindowId;
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(*target));
    *why = std::string("no such window: ") + id;
    return false;
  }
  return true;
}

// The failure starts out as NoVisual and only targetWindow changes it to BadWindowId, so a failure
// after the id check is reported as the display's.
bool openChosenWindow(Display* display, const X11Request& command, const MonitorArea* monitor,
                      X11Window* out, WindowFailure* failure, std::string* why) {
  *failure = WindowFailure::NoVisual;
  Window target = 0;
  switch (command.mode) {
    case SaverMode::Window:
      return openOrdinaryWindow(display, out, why);
    case SaverMode::FullScreen:
      return openFullScreen(display, monitor, out, why);
    case SaverMode::Preview:
      return targetWindow(display, command, &target, failure, why) &&
             openPreview(display, target, out, why);
    case SaverMode::ForeignWindow:
      if (!targetWindow(display, command, &target, failure, why)) return false;
      adoptForeignWindow(display, target, out);
      return true;
  }
  return false;
}

}  // namespace

bool openX11Window(Display* display, const X11Request& command, X11Window* out,
                       WindowFailure* failure, std::string* why, const MonitorArea* monitor) {
  *out = X11Window{display, command.mode, 0, false, 0, 0, 0, 0, 0, 0, 0};
  if (!openChosenWindow(display, command, monitor, out, failure, why)) {
    // Works on a half-filled record too: handles still zero are skipped.
    closeX11Window(out, false);
    return false;
  }
  // A foreign window is not mapped or raised; that is left to its owner.
  if (out->ours) {
    XMapRaised(display, out->window);
    if (!waitUntilMapped(display, out->window)) {
      *why = lastX11Error().happened ? std::string("X error: ") + lastX11Error().text
                                     : "the window was never shown";
      closeX11Window(out, false);
      return false;
    }
  }
  // Read back rather than taken from the request, since a window manager may have given the window
  // another size.
  XWindowAttributes area;
  XGetWindowAttributes(display, out->window, &area);
  out->width = area.width;
  out->height = area.height;
  return true;
}

bool takeInput(const X11Window& window, bool (*stopping)()) {
  Display* display = window.display;
  // The server answers with BadMatch if the window is not viewable, so this must follow a
  // successful openX11Window.
  XSetInputFocus(display, window.window, RevertToParent, CurrentTime);
  bool keyboard = false, pointer = false;
  // Up to 40 tries with 25 ms between them, 975 ms of pauses in all. A grab once won is kept while
  // the other is retried, so a false result can still leave one held; closeX11Window gives back
  // both.
  for (int attempt = 0; attempt < 40 && !(keyboard && pointer) && !stopping(); ++attempt) {
    if (attempt > 0) pause(25);
    if (!keyboard)
      keyboard = XGrabKeyboard(display, window.window, True, GrabModeAsync, GrabModeAsync,
                               CurrentTime) == GrabSuccess;
    if (!pointer)
      pointer = XGrabPointer(display, window.window, True, ButtonPressMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, window.blankCursor,
                             CurrentTime) == GrabSuccess;
  }
  XFlush(display);
  return keyboard && pointer;
}

void pointerPosition(const X11Window& window, int* x, int* y) {
  // Xlib writes through every one of these pointers, so the values not wanted here still need
  // somewhere to go.
  Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int buttons = 0;
  *x = 0;
  *y = 0;
  XQueryPointer(window.display, DefaultRootWindow(window.display), &root, &child, x, y, &windowX,
                &windowY, &buttons);
}

bool resizedTo(X11Window* window, const XConfigureEvent& event, int* width, int* height) {
  // A change of the followed window only passes its size on. If the parent becomes 300 x 200, this
  // call returns false, and the ConfigureNotify that our own window then gets reports 300 x 200
  // with true.
  if (window->sizeSource && event.window == window->sizeSource && event.window != window->window) {
    XResizeWindow(window->display, window->window, event.width, event.height);
    return false;
  }
  // The old size is not compared, so a move alone also returns true, with the size unchanged.
  if (event.window != window->window) return false;
  *width = event.width;
  *height = event.height;
  return true;
}

void closeX11Window(X11Window* window, bool gone) {
  Display* display = window->display;
  if (window->mode == SaverMode::FullScreen) {
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
  }
  // Destroying a window that is already gone would raise BadWindow, hence `gone`. The cursor and
  // colormap are separate server resources and are freed either way.
  if (window->ours && window->window && !gone) XDestroyWindow(display, window->window);
  if (window->blankCursor) XFreeCursor(display, window->blankCursor);
  if (window->colormap) XFreeColormap(display, window->colormap);
  // Waits until the server has handled the requests above, so errors they cause arrive before this
  // returns.
  XSync(display, False);
  // Zeroed handles make a second close skip the destroy and the frees.
  window->window = 0;
  window->blankCursor = 0;
  window->colormap = 0;
}
