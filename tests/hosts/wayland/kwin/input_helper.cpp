// A test's keyboard and pointer on KWin, through its fake input interface,
// and a plain window when asked for one.
//   kwin_input_helper FIFO   then lines on FIFO: "key CODE" (an evdev key
//                            code, pressed and released), "move DX DY",
//                            "click", "window APPID W H" (a grey W x H
//                            toplevel), "close" (that window goes); "done"
//                            on stdout after each; the end of input ends it.
#include "kwin-fake-input-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  org_kde_kwin_fake_input* input = nullptr;
};

Globals globals;

void added(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto bind = [&](const wl_interface* type, uint32_t wanted) {
    return wl_registry_bind(registry, name, type, wanted);
  };
  if (!std::strcmp(interface, wl_compositor_interface.name))
    globals.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  else if (!std::strcmp(interface, wl_shm_interface.name))
    globals.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  else if (!std::strcmp(interface, xdg_wm_base_interface.name))
    globals.shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
  else if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
    globals.input = static_cast<org_kde_kwin_fake_input*>(bind(&org_kde_kwin_fake_input_interface, 4));
}
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {added, removed};

void ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {ping};

struct PlainWindow {
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  bool configured = false;
  bool drawn = false;
};

// Answered at once, as a real window does.
void configured(void* data, xdg_surface* surface, uint32_t serial) {
  PlainWindow* window = static_cast<PlainWindow*>(data);
  xdg_surface_ack_configure(surface, serial);
  window->configured = true;
  if (window->drawn) wl_surface_commit(window->surface);
}
const xdg_surface_listener kSurface = {configured};

// The window keeps the size it was made with, whatever KWin suggests.
void toplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void toplevelClose(void*, xdg_toplevel*) {}
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {toplevelConfigure, toplevelClose, toplevelBounds,
                                         toplevelCapabilities};

wl_buffer* greyBuffer(int width, int height) {
  int stride = width * 4, size = stride * height;
  char name[] = "/tmp/kwin-input-helper-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return nullptr;
  unlink(name);
  if (ftruncate(fd, size) != 0) {
    close(fd);
    return nullptr;
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels != MAP_FAILED) {
    std::memset(pixels, 0x40, size);
    munmap(pixels, size);
  }
  wl_shm_pool* pool = wl_shm_create_pool(globals.shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void closeWindow(PlainWindow* window) {
  if (!window->surface) return;
  xdg_toplevel_destroy(window->toplevel);
  xdg_surface_destroy(window->xdgSurface);
  wl_surface_destroy(window->surface);
  if (window->buffer) wl_buffer_destroy(window->buffer);
  *window = PlainWindow{};
}

void openWindow(wl_display* display, const std::string& appId, int width, int height,
                PlainWindow* window) {
  closeWindow(window);
  window->surface = wl_compositor_create_surface(globals.compositor);
  window->xdgSurface = xdg_wm_base_get_xdg_surface(globals.shell, window->surface);
  xdg_surface_add_listener(window->xdgSurface, &kSurface, window);
  window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
  xdg_toplevel_add_listener(window->toplevel, &kToplevel, window);
  xdg_toplevel_set_app_id(window->toplevel, appId.c_str());
  xdg_toplevel_set_title(window->toplevel, appId.c_str());
  wl_surface_commit(window->surface);
  while (!window->configured && wl_display_dispatch(display) >= 0) {
  }
  window->buffer = greyBuffer(width, height);
  wl_surface_attach(window->surface, window->buffer, 0, 0);
  wl_surface_commit(window->surface);
  window->drawn = true;
}

const uint32_t kLeftButton = 272;  // BTN_LEFT

void obey(wl_display* display, const std::string& line, PlainWindow* window) {
  double dx = 0, dy = 0;
  unsigned code = 0;
  int width = 0, height = 0;
  char appId[64];
  org_kde_kwin_fake_input* input = globals.input;
  if (std::sscanf(line.c_str(), "key %u", &code) == 1) {
    org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
  } else if (std::sscanf(line.c_str(), "move %lf %lf", &dx, &dy) == 2) {
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
  } else if (line == "click") {
    org_kde_kwin_fake_input_button(input, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_button(input, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
  } else if (std::sscanf(line.c_str(), "window %63s %d %d", appId, &width, &height) == 3 &&
             width > 0 && height > 0 && globals.shell) {
    openWindow(display, appId, width, height, window);
  } else if (line == "close") {
    closeWindow(window);
  } else {
    std::fprintf(stderr, "kwin_input_helper: unknown command '%s'\n", line.c_str());
  }
  wl_display_roundtrip(display);
  std::printf("done\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kwin_input_helper FIFO\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kwin_input_helper: no compositor\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!globals.input || !globals.compositor || !globals.shm) {
    std::fprintf(stderr, "kwin_input_helper: the compositor offers no fake input to this program\n");
    return 1;
  }
  if (globals.shell) xdg_wm_base_add_listener(globals.shell, &kShell, nullptr);
  // KWin drops a device's events until it has said who it is.
  org_kde_kwin_fake_input_authenticate(globals.input, "wisps tests", "keys and a pointer for the tests");
  wl_display_roundtrip(display);
  int commands = open(argv[1], O_RDONLY);  // the test's end opens once this is ready
  if (commands < 0) return 1;
  PlainWindow window;
  // The compositor's events are answered while waiting for the next line.
  std::string pending;
  for (;;) {
    wl_display_flush(display);
    pollfd waits[2] = {{commands, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents & POLLIN && wl_display_dispatch(display) < 0) break;
    if (waits[1].revents & (POLLHUP | POLLERR)) break;
    if (!(waits[0].revents & (POLLIN | POLLHUP))) continue;
    char chunk[256];
    ssize_t got = read(commands, chunk, sizeof chunk);
    if (got <= 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      obey(display, pending.substr(0, end), &window);
      pending.erase(0, end + 1);
    }
  }
  closeWindow(&window);
  close(commands);
  wl_display_disconnect(display);
  return 0;
}
