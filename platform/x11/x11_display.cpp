// The X connection, its error handlers and window lookups.
#include "platform/x11/x11_display.h"

#include "platform/x11/window_ids.h"
#include "platform/non_windows/message_text.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The process's one X connection: made by openX11Display, its error record
// cleared by clearX11Error, held until the process ends.
struct X11Connection {
  Display* volatile display;  // held for the process's life (volatile: the store must stay)
  X11ErrorRecord firstError;  // since the last clear
  int glxErrorBase;           // GLX's own error codes start here, if GLX is there
};

// The one instance, reached only through this file's functions. Xlib's
// error handlers are handed no data pointer of ours, so recordError reaches
// it here too.
X11Connection connection = {nullptr, {false, 0, 0, 0, {}}, -1};

int recordError(Display* display, XErrorEvent* event) {
  X11ErrorRecord& error = connection.firstError;
  if (error.happened) return 0;
  error.happened = true;
  error.errorCode = event->error_code;
  error.requestCode = event->request_code;
  error.resource = event->resourceid;
  XGetErrorText(display, event->error_code, error.text, sizeof error.text);
  return 0;
}

// Xlib exits after this returns, so say why first; there is no connection
// left to tear the saver down through.
int connectionLost(Display*) {
  static const char message[] = "wisps: lost the connection to the X display\n";
  ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  (void)written;
  _exit(1);
}

void noteGlxErrorBase(Display* display) {
  int opcode = 0, eventBase = 0, errorBase = 0;
  if (XQueryExtension(display, "GLX", &opcode, &eventBase, &errorBase))
    connection.glxErrorBase = errorBase;
}

Window virtualRootOf(Display* display, Window root) {
  Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &data) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && data)
        found = *reinterpret_cast<Window*>(data);
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  return found && windowExists(display, found) ? found : root;
}

}  // namespace

Display* openX11Display(std::string* why) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    *why = "no display (DISPLAY is not set); to render without one, run: wisps --headless";
    return nullptr;
  }
  Display* display = XOpenDisplay(name);
  if (!display) {
    *why = "cannot open display '" + printable(name) +
           "'; to render without one, run: wisps --headless";
    return nullptr;
  }
  connection.display = display;
  XSetErrorHandler(recordError);
  XSetIOErrorHandler(connectionLost);
  noteGlxErrorBase(display);
  return display;
}

const X11ErrorRecord& lastX11Error() { return connection.firstError; }

void clearX11Error() { connection.firstError.happened = false; }

bool x11ErrorIsVanishedWindow(const X11ErrorRecord& error) {
  if (!error.happened) return false;
  if (error.errorCode == BadWindow || error.errorCode == BadDrawable) return true;
  const int glxBadDrawable = 2, glxBadCurrentWindow = 11, glxBadWindow = 12;
  int glxErrorBase = connection.glxErrorBase;
  int own = static_cast<int>(error.errorCode) - glxErrorBase;
  return glxErrorBase >= 0 &&
         (own == glxBadDrawable || own == glxBadCurrentWindow || own == glxBadWindow);
}

namespace {

// XGetWindowAttributes with its errors kept from the host's record.
bool windowAttributes(Display* display, Window id, XWindowAttributes* attributes) {
  XSync(display, False);
  X11ErrorRecord& error = connection.firstError;
  X11ErrorRecord saved = error;
  error.happened = false;
  bool exists = XGetWindowAttributes(display, id, attributes) != 0;
  XSync(display, False);
  exists = exists && !error.happened;
  error = saved;
  return exists;
}

}  // namespace

bool windowExists(Display* display, Window id) {
  XWindowAttributes attributes;
  return windowAttributes(display, id, &attributes);
}

bool windowViewable(Display* display, Window id) {
  XWindowAttributes attributes;
  return windowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
}

bool xscreensaverTarget(Display* display, Window* target, std::string* why) {
  const char* named = std::getenv("XSCREENSAVER_WINDOW");
  if (named && *named) {
    unsigned long id = 0;
    if (!parseXscreensaverWindow(named, &id, why)) return false;
    *target = static_cast<Window>(id);
    return true;
  }
  Window root = DefaultRootWindow(display);
  *target = virtualRootOf(display, root);
  return true;
}
