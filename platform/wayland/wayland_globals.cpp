// The registry: the compositor, xdg-shell, the seat and every output.
#include "platform/wayland/wayland_globals.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstring>

namespace {

void pingReply(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {pingReply};

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  output->width = width;
  output->height = height;
}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
// Bound at version 2: the name and description events never come.
const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone, outputScale,
                                            nullptr,        nullptr};

void addOutput(WaylandGlobals* globals, wl_registry* registry, uint32_t name, uint32_t version) {
  if (globals->outputCount >= kMaxOutputs) return;
  WaylandOutput* output = &globals->outputs[globals->outputCount++];
  *output = WaylandOutput{name, nullptr, 0, 0, false};
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
  wl_output_add_listener(output->output, &kOutputListener, output);
}

void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  WaylandGlobals* globals = static_cast<WaylandGlobals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    globals->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    globals->shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(globals->shell, &kShellListener, nullptr);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seatName) {
    // Bound when a listener is ready: its capabilities come once, at bind.
    globals->seatName = name;
    globals->seatVersion = version < 5 ? version : 5;
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    addOutput(globals, registry, name, version);
  }
}

void globalRemoved(void* data, wl_registry*, uint32_t name) {
  WaylandGlobals* globals = static_cast<WaylandGlobals*>(data);
  for (int i = 0; i < globals->outputCount; ++i) {
    WaylandOutput* output = &globals->outputs[i];
    if (output->name != name || output->gone) continue;
    output->gone = true;
    if (globals->outputRemoved) globals->outputRemoved(globals->host, i);
  }
}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

// libwayland's own complaints would be a second line; the host says why.
void quietLog(const char*, va_list) {}

}  // namespace

bool connectWayland(WaylandGlobals* globals, std::string* why) {
  std::memset(globals, 0, sizeof *globals);
  wl_log_set_handler_client(quietLog);
  globals->display = wl_display_connect(nullptr);
  if (!globals->display) {
    *why = "cannot connect to a Wayland compositor (is WAYLAND_DISPLAY right?)";
    return false;
  }
  globals->registry = wl_display_get_registry(globals->display);
  wl_registry_add_listener(globals->registry, &kRegistryListener, globals);
  // The globals, then the outputs' modes.
  if (wl_display_roundtrip(globals->display) < 0 || wl_display_roundtrip(globals->display) < 0) {
    *why = "the Wayland compositor stopped answering";
    disconnectWayland(globals);
    return false;
  }
  if (!globals->compositor || !globals->shell) {
    *why = "the Wayland compositor offers no xdg-shell";
    disconnectWayland(globals);
    return false;
  }
  return true;
}

bool waylandAnswers() {
  wl_log_set_handler_client(quietLog);
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool answers = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return answers;
}

void disconnectWayland(WaylandGlobals* globals) {
  if (!globals->display) return;
  for (int i = 0; i < globals->outputCount; ++i) wl_output_destroy(globals->outputs[i].output);
  globals->outputCount = 0;
  if (globals->shell) xdg_wm_base_destroy(globals->shell);
  if (globals->compositor) wl_compositor_destroy(globals->compositor);
  if (globals->registry) wl_registry_destroy(globals->registry);
  wl_display_disconnect(globals->display);
  std::memset(globals, 0, sizeof *globals);
}
