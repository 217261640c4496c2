// The registry: the compositor, xdg-shell, the seat, every output with its
// scale and logical size, and the extensions used where offered.
#include "platform/wayland/wayland_globals.h"

#include "fractional-scale-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-client-protocol.h"
#include "xdg-output-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The compositor pings to learn whether the client still responds; the pong has to carry the same
// serial, or the client may be taken for hung.
void pingReply(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {pingReply};

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  // Geometry can come again, or after xdg-output's position, so once that one is in it must not be
  // overwritten.
  if (output->placedByXdg) return;
  output->x = x;
  output->y = y;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  // A compositor may list modes that are not in use; only the current one says how large the
  // output is.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  output->width = width;
  output->height = height;
}
// wlroots sends a done when a disabled output is enabled again, and no
// other word: the count is how its watchers learn it may be back.
void outputDone(void* data, wl_output*) { ++static_cast<WaylandOutput*>(data)->changes; }
void outputScale(void* data, wl_output*, int32_t scale) {
  // The scale is a divisor in logicalOutputSize, so zero or less is stored as 1.
  static_cast<WaylandOutput*>(data)->scale = scale > 0 ? scale : 1;
}
// Bound at version 2: the name and description events never come.
const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone, outputScale,
                                            nullptr,        nullptr};

void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  output->x = x;
  output->y = y;
  output->placedByXdg = true;
}
void logicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  output->logicalWidth = width;
  output->logicalHeight = height;
}
// Empty but needed: libwayland aborts when an event arrives for a null handler.
void logicalDone(void*, zxdg_output_v1*) {}
// The name is what the compositor's own tools call the output (sway's IPC).
void outputName(void* data, zxdg_output_v1*, const char* name) {
  WaylandOutput* output = static_cast<WaylandOutput*>(data);
  // A name longer than 31 characters is cut to fit, and stays terminated.
  std::snprintf(output->connector, sizeof output->connector, "%s", name);
}
void outputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kLogicalListener = {logicalPosition, logicalSize, logicalDone,
                                                  outputName, outputDescription};

// Called from addOutput and again from connectWayland, since the registry may announce an output
// before the xdg-output manager. The second check keeps an output from getting two objects.
void watchLogicalSize(WaylandGlobals* globals, WaylandOutput* output) {
  if (!globals->xdgOutputs || output->xdgOutput) return;
  output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(globals->xdgOutputs, output->output);
  zxdg_output_v1_add_listener(output->xdgOutput, &kLogicalListener, output);
}

// A slot for a new output: a fresh one, else that of one gone (monitors
// plugged again and again over days); null when every slot is in use.
WaylandOutput* freeOutput(WaylandGlobals* globals) {
  // Slots are never moved or compacted: listeners hold their addresses, and others know an output
  // by its index.
  if (globals->outputCount < kMaxOutputs) return &globals->outputs[globals->outputCount++];
  for (WaylandOutput& output : globals->outputs) {
    if (!output.gone) continue;
    // The old objects go before addOutput clears the record, which holds the only pointers to
    // them; it also keeps their late events out of the slot's new output.
    if (output.xdgOutput) zxdg_output_v1_destroy(output.xdgOutput);
    wl_output_destroy(output.output);
    return &output;
  }
  return nullptr;
}

void addOutput(WaylandGlobals* globals, wl_registry* registry, uint32_t name, uint32_t version) {
  WaylandOutput* output = freeOutput(globals);
  // With all 16 slots held by present outputs, a further one is never bound, and its removal later
  // matches nothing.
  if (!output) return;
  *output = WaylandOutput{};
  output->name = name;
  output->scale = 1;
  // The smaller of the offered version and 2: an offer of 4 binds 2, an offer of 1 binds 1. Asking
  // for more than is offered is a protocol error that ends the connection.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
  wl_output_add_listener(output->output, &kOutputListener, output);
  watchLogicalSize(globals, output);
}

// Runs for each global at connect and again for any that appears later, which is how a newly
// plugged monitor is found. Interfaces not named here are ignored.
void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  WaylandGlobals* globals = static_cast<WaylandGlobals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 3 brought the buffer scale that the saver surface sets. Stopping at 4 keeps away the
    // surface events of version 6, for which its listener has no handlers.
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
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    globals->viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    globals->fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    // Version 3 at most: version 4's keyboard "on demand" is not needed.
    globals->layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
        registry, name, &zwlr_layer_shell_v1_interface, version < 3 ? version : 3));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    // Version 2 brought the output's name; at version 1 the connector stays empty and outputLabel
    // falls back to a number.
    globals->xdgOutputs = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, version < 2 ? version : 2));
  }
}

void globalRemoved(void* data, wl_registry*, uint32_t name) {
  WaylandGlobals* globals = static_cast<WaylandGlobals*>(data);
  for (int i = 0; i < globals->outputCount; ++i) {
    WaylandOutput* output = &globals->outputs[i];
    // Names cover every kind of global, so most removals may match no output. A slot already gone
    // is skipped, so its removal is not told twice.
    if (output->name != name || output->gone) continue;
    output->gone = true;
    // The slot keeps its objects and index until freeOutput reuses it or the connection closes, so
    // the index is still good in the callback.
    if (globals->outputRemoved) globals->outputRemoved(globals->host, i);
  }
}

const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

// libwayland's own complaints would be a second line; the host says why.
void quietLog(const char*, va_list) {}

}  // namespace

bool connectWayland(WaylandGlobals* globals, std::string* why) {
  // Clears the callback and its host too, so those are set after this call. An open connection
  // must be closed first, or its pointers are lost.
  std::memset(globals, 0, sizeof *globals);
  wl_log_set_handler_client(quietLog);
  globals->display = wl_display_connect(nullptr);
  if (!globals->display) {
    *why = "cannot connect to a Wayland compositor (is WAYLAND_DISPLAY right?)";
    return false;
  }
  globals->registry = wl_display_get_registry(globals->display);
  // The struct's address goes to the listeners, and so do those of its output slots: it must stay
  // in place while connected.
  wl_registry_add_listener(globals->registry, &kRegistryListener, globals);
  // The globals, then the outputs' modes, scales and logical sizes.
  bool answered = wl_display_roundtrip(globals->display) >= 0;
  // The first roundtrip brought the globals and sent the binds; this catches outputs announced
  // before the manager, and the second roundtrip collects what all of them report.
  for (int i = 0; i < globals->outputCount; ++i) watchLogicalSize(globals, &globals->outputs[i]);
  if (!answered || wl_display_roundtrip(globals->display) < 0) {
    *why = "the Wayland compositor stopped answering";
    disconnectWayland(globals);
    return false;
  }
  // Only these two are required; a missing seat, output or extension does not fail the connection.
  if (!globals->compositor || !globals->shell) {
    *why = "the Wayland compositor offers no xdg-shell";
    disconnectWayland(globals);
    return false;
  }
  return true;
}

bool logicalOutputSize(const WaylandOutput& output, int* width, int* height) {
  *width = output.logicalWidth;
  *height = output.logicalHeight;
  // xdg-output wins because wl_output's scale is whole: a 3840x2160 mode at 1.5 is 2560x1440 to
  // windows, while dividing by an announced scale of 2 gives 1920x1080.
  if (*width > 0 && *height > 0) return true;
  int scale = output.scale > 0 ? output.scale : 1;
  *width = output.width / scale;
  *height = output.height / scale;
  return *width > 0 && *height > 0;
}

std::string outputLabel(const WaylandOutput& output, int index) {
  return output.connector[0] ? std::string(output.connector) : "output " + std::to_string(index + 1);
}

bool waylandAnswers() {
  wl_log_set_handler_client(quietLog);
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  // A socket can accept a connection while nobody serves it, so the roundtrip waits for a real
  // reply.
  bool answers = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return answers;
}

// Objects are destroyed before the display they belong to. The surface and its role have to be
// closed earlier, as closeSurface still flushes this display.
void disconnectWayland(WaylandGlobals* globals) {
  if (!globals->display) return;
  for (int i = 0; i < globals->outputCount; ++i) {
    if (globals->outputs[i].xdgOutput) zxdg_output_v1_destroy(globals->outputs[i].xdgOutput);
    wl_output_destroy(globals->outputs[i].output);
  }
  globals->outputCount = 0;
  if (globals->xdgOutputs) zxdg_output_manager_v1_destroy(globals->xdgOutputs);
  if (globals->layerShell) zwlr_layer_shell_v1_destroy(globals->layerShell);
  if (globals->fractionalScale) wp_fractional_scale_manager_v1_destroy(globals->fractionalScale);
  if (globals->viewporter) wp_viewporter_destroy(globals->viewporter);
  if (globals->shell) xdg_wm_base_destroy(globals->shell);
  if (globals->compositor) wl_compositor_destroy(globals->compositor);
  if (globals->registry) wl_registry_destroy(globals->registry);
  wl_display_disconnect(globals->display);
  // With the display null again, a second call returns at once.
  std::memset(globals, 0, sizeof *globals);
}
