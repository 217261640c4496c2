// Setting the EWMH and ICCCM properties on our own top-level windows.
#include "platform/x11/window_manners.h"

#include "platform/x11/window_icon.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Xlib takes format 32 data as an array of longs even where a long is 64 bits, hence unsigned
// long; `count` is in elements, not bytes.
void setCardinals(Display* display, Window window, const char* name, const unsigned long* values,
                  int count) {
  XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(values), count);
}

void setClientMachine(Display* display, Window window) {
  // The zero fill and the byte held back keep the name terminated even if gethostname cuts it
  // short.
  char host[HOST_NAME_MAX + 1] = {0};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return;
  XTextProperty text;
  char* list[] = {host};
  if (!XStringListToTextProperty(list, 1, &text)) return;
  XSetWMClientMachine(display, window, &text);
  // Xlib allocated this value for the caller to free, once the property has been set from it.
  XFree(text.value);
}

}  // namespace

void setWindowManners(Display* display, Window window, const char* title, bool fullScreen) {
  // Format 8 counts bytes, so the length is strlen's, without the terminating null; `title` must
  // not be null.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  // The pid means something only with the machine it runs on.
  unsigned long pid = static_cast<unsigned long>(getpid());
  setCardinals(display, window, "_NET_WM_PID", &pid, 1);
  setClientMachine(display, window);
  // Each size found adds its width, height and pixels: 16x16 gives 2 + 256 = 258 elements. With
  // none found the property is not set.
  std::vector<unsigned long> icon = readWindowIcon();
  if (!icon.empty())
    setCardinals(display, window, "_NET_WM_ICON", icon.data(), static_cast<int>(icon.size()));
  if (fullScreen) {
    unsigned long bypass = 1;  // 1: please unredirect; 2 would ask to stay composited
    setCardinals(display, window, "_NET_WM_BYPASS_COMPOSITOR", &bypass, 1);
  }
}
