// A test's pointer on a wlroots compositor: a virtual pointer on the seat,
// alive while this runs, and optionally a plain window to take the focus.
//   pointer_helper FIFO    then lines on FIFO: "move DX DY", "place X Y W H"
//                          (X,Y in a W by H layout), "click", "window
//                          APPID"; the end of input ends it.
#include "virtual-pointer-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* shell = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

Globals globals;

void added(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto bind = [&](const wl_interface* type, uint32_t version) {
    return wl_registry_bind(registry, name, type, version);
  };
  if (!std::strcmp(interface, wl_compositor_interface.name))
    globals.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  else if (!std::strcmp(interface, wl_shm_interface.name))
    globals.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  else if (!std::strcmp(interface, wl_seat_interface.name) && !globals.seat)
    globals.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
  else if (!std::strcmp(interface, xdg_wm_base_interface.name))
    globals.shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
  else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
    globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
}
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {added, removed};

void ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {ping};

uint32_t nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A grey 64x64 window, enough for the compositor to map and focus it.
struct PlainWindow {
  wl_surface* surface;
  xdg_surface* xdgSurface;
  xdg_toplevel* toplevel;
  bool configured;
  bool drawn;  // its buffer attached
};

// Answered at once, as a real window does: a compositor holds a change of
// layout back until every window has answered (sway up to 200 ms).
void configured(void* data, xdg_surface* surface, uint32_t serial) {
  PlainWindow* window = static_cast<PlainWindow*>(data);
  xdg_surface_ack_configure(surface, serial);
  window->configured = true;
  if (window->drawn) wl_surface_commit(window->surface);
}
const xdg_surface_listener kSurface = {configured};

wl_buffer* greyBuffer(int width, int height) {
  int stride = width * 4, size = stride * height;
  char name[] = "/tmp/pointer-helper-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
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

void openWindow(wl_display* display, const std::string& appId, PlainWindow* window) {
  window->surface = wl_compositor_create_surface(globals.compositor);
  window->xdgSurface = xdg_wm_base_get_xdg_surface(globals.shell, window->surface);
  xdg_surface_add_listener(window->xdgSurface, &kSurface, window);
  window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
  xdg_toplevel_set_app_id(window->toplevel, appId.c_str());
  wl_surface_commit(window->surface);
  while (!window->configured && wl_display_dispatch(display) >= 0) {
  }
  wl_surface_attach(window->surface, greyBuffer(64, 64), 0, 0);
  wl_surface_commit(window->surface);
  window->drawn = true;
}

void obey(wl_display* display, zwlr_virtual_pointer_v1* pointer, const std::string& line,
          PlainWindow* window) {
  double dx = 0, dy = 0;
  unsigned x = 0, y = 0, width = 0, height = 0;
  char appId[64];
  if (std::sscanf(line.c_str(), "move %lf %lf", &dx, &dy) == 2) {
    zwlr_virtual_pointer_v1_motion(pointer, nowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(pointer);
  } else if (std::sscanf(line.c_str(), "place %u %u %u %u", &x, &y, &width, &height) == 4) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMs(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
  } else if (line == "click") {
    zwlr_virtual_pointer_v1_button(pointer, nowMs(), 272, 1);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, nowMs(), 272, 0);
    zwlr_virtual_pointer_v1_frame(pointer);
  } else if (std::sscanf(line.c_str(), "window %63s", appId) == 1) {
    openWindow(display, appId, window);
  } else {
    std::fprintf(stderr, "pointer_helper: unknown command '%s'\n", line.c_str());
  }
  wl_display_roundtrip(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pointer_helper FIFO\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_helper: no compositor\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!globals.pointers || !globals.seat) {
    std::fprintf(stderr, "pointer_helper: the compositor offers no virtual pointer\n");
    return 1;
  }
  if (globals.shell) xdg_wm_base_add_listener(globals.shell, &kShell, nullptr);
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  wl_display_roundtrip(display);
  int commands = open(argv[1], O_RDONLY);  // the test's end opens once this is ready
  if (commands < 0) return 1;
  PlainWindow window{nullptr, nullptr, nullptr, false, false};
  // The compositor's events are answered while waiting for the next line.
  std::string pending;
  for (;;) {
    wl_display_flush(display);
    pollfd waits[2] = {{commands, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents & POLLIN && wl_display_dispatch(display) < 0) break;
    if (!(waits[0].revents & (POLLIN | POLLHUP))) continue;
    char chunk[256];
    ssize_t got = read(commands, chunk, sizeof chunk);
    if (got <= 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      obey(display, pointer, pending.substr(0, end), &window);
      pending.erase(0, end + 1);
    }
  }
  close(commands);
  wl_display_disconnect(display);
  return 0;
}
