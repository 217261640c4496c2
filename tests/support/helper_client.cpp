// The tests' Wayland helper clients' shared setup: the registry's globals,
// bound through the client record the listener is given, plain grey
// windows on shared memory, and the command loop over a FIFO.
#include "helper_client.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Sets up one Wayland client and runs it to its end. connectHelper hangs the registry listener on
// the client record, and one roundtrip lets `added` fill its slots; openPlainWindow then needs the
// compositor, shell and shm bound. Listeners get the HelperClient or PlainWindow itself as data,
// so these must stay at the same address while their objects live. The poll loop dispatches the
// compositor's events, and so the pongs and configure answers, between commands.
void added(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  HelperClient* client = static_cast<HelperClient*>(data);
  if (!std::strcmp(interface, wl_compositor_interface.name)) {
    client->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    return;
  }
  if (!std::strcmp(interface, wl_shm_interface.name)) {
    client->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    return;
  }
  if (!std::strcmp(interface, xdg_wm_base_interface.name)) {
    client->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    return;
  }
  for (int i = 0; i < client->extraCount; ++i) {
    const ExtraGlobal& extra = client->extras[i];
    // `extra.version` must not be above the version on offer, or the bind is a protocol error, so
    // leastVersion has to cover it. A slot that isn't null before connecting counts as bound
    // already.
    if (!std::strcmp(interface, extra.type->name) && version >= extra.leastVersion && !*extra.slot)
      *extra.slot = wl_registry_bind(registry, name, extra.type, extra.version);
  }
}
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {added, removed};

void ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {ping};

// An ack takes effect with the next commit, so a drawn window commits at once and keeps its
// present buffer. Before that, openPlainWindow makes the commit that follows the ack, together
// with the first buffer.
void configured(void* data, xdg_surface* surface, uint32_t serial) {
  PlainWindow* window = static_cast<PlainWindow*>(data);
  xdg_surface_ack_configure(surface, serial);
  window->configured = true;
  if (window->drawn) wl_surface_commit(window->surface);
}
const xdg_surface_listener kSurface = {configured};

// The window keeps the size it was made with, whatever the compositor suggests.
void toplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void toplevelClose(void*, xdg_toplevel*) {}
// Fills the listener table, as libwayland aborts on an event whose handler is null; a shell bound
// at version 1 sends neither this nor the capabilities event.
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {toplevelConfigure, toplevelClose, toplevelBounds,
                                         toplevelCapabilities};

wl_buffer* greyBuffer(wl_shm* shm, int width, int height) {
  int stride = width * 4, size = stride * height;
  char name[] = "/tmp/wisps-helper-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return nullptr;
  unlink(name);
  if (ftruncate(fd, size) != 0) {
    close(fd);
    return nullptr;
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels != MAP_FAILED) {
    // The same byte in all channels makes grey; should the mapping fail, the zeros from ftruncate
    // make a black buffer instead.
    std::memset(pixels, 0x40, size);
    munmap(pixels, size);
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland holds its own duplicate of the
  // descriptor once the request is queued, so both can go here.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

bool connectHelper(const char* program, const ExtraGlobal* extras, int extraCount, HelperClient* client) {
  *client = HelperClient{};
  client->extras = extras;
  client->extraCount = extraCount;
  client->display = wl_display_connect(nullptr);
  if (!client->display) {
    std::fprintf(stderr, "%s: no compositor\n", program);
    return false;
  }
  wl_registry_add_listener(wl_display_get_registry(client->display), &kRegistry, client);
  wl_display_roundtrip(client->display);
  if (client->shell) xdg_wm_base_add_listener(client->shell, &kShell, nullptr);
  return true;
}

void openPlainWindow(HelperClient* client, const std::string& appId, bool titled, int width, int height,
                     PlainWindow* window) {
  closePlainWindow(window);
  window->surface = wl_compositor_create_surface(client->compositor);
  window->xdgSurface = xdg_wm_base_get_xdg_surface(client->shell, window->surface);
  xdg_surface_add_listener(window->xdgSurface, &kSurface, window);
  window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
  xdg_toplevel_add_listener(window->toplevel, &kToplevel, window);
  xdg_toplevel_set_app_id(window->toplevel, appId.c_str());
  if (titled) xdg_toplevel_set_title(window->toplevel, appId.c_str());
  // This first commit, without a buffer, asks for the configure; attaching a buffer before the ack
  // is a protocol error.
  wl_surface_commit(window->surface);
  while (!window->configured && wl_display_dispatch(client->display) >= 0) {
  }
  window->buffer = greyBuffer(client->shm, width, height);
  wl_surface_attach(window->surface, window->buffer, 0, 0);
  wl_surface_commit(window->surface);
  window->drawn = true;
}

void closePlainWindow(PlainWindow* window) {
  if (!window->surface) return;
  // Role first, then xdg_surface, then wl_surface: the protocol forbids destroying them the other
  // way round.
  xdg_toplevel_destroy(window->toplevel);
  xdg_surface_destroy(window->xdgSurface);
  wl_surface_destroy(window->surface);
  if (window->buffer) wl_buffer_destroy(window->buffer);
  *window = PlainWindow{};
}

void obeyCommands(HelperClient* client, int commands, void (*obey)(const std::string& line, void* data),
                  void* data) {
  std::string pending;
  for (;;) {
    // Requests made by `obey` sit in libwayland's buffer until flushed; polling without this could
    // leave both sides waiting.
    wl_display_flush(client->display);
    pollfd waits[2] = {{commands, POLLIN, 0}, {wl_display_get_fd(client->display), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents & POLLIN && wl_display_dispatch(client->display) < 0) break;
    if (waits[1].revents & (POLLHUP | POLLERR)) break;
    // A hang-up counts as readable too: the read drains what is left in the pipe, then returns the
    // 0 that ends the loop.
    if (!(waits[0].revents & (POLLIN | POLLHUP))) continue;
    char chunk[256];
    ssize_t got = read(commands, chunk, sizeof chunk);
    if (got <= 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    // A chunk may end inside a line: "open a\nclo" obeys "open a" and keeps "clo" for the next
    // read. A last line without its newline is not obeyed.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      obey(pending.substr(0, end), data);
      pending.erase(0, end + 1);
    }
  }
}

int serveCommands(HelperClient* client, const char* commandPipe,
                  void (*obey)(const std::string& line, void* data), void* data,
                  PlainWindow* window) {
  int commands = open(commandPipe, O_RDONLY);
  if (commands < 0) return 1;
  obeyCommands(client, commands, obey, data);
  closePlainWindow(window);
  close(commands);
  wl_display_disconnect(client->display);
  return 0;
}
