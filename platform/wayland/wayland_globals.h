// The host's Wayland connection: the globals it binds and the outputs the
// compositor offers. Input is the seat's (wayland_seat), the surface and
// its role the host's (saver_surface, surface_roles).
#pragma once

#include <cstdint>
#include <string>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

const int kMaxOutputs = 16;

struct WaylandOutput {
  uint32_t name;  // the registry's name: the same for every client
  wl_output* output;
  zxdg_output_v1* xdgOutput;  // null where the compositor has no xdg-output
  int width;      // current mode, in pixels; 0 until told
  int height;
  int scale;      // wl_output.scale: 1 until told
  int logicalWidth;   // the size windows see it at (xdg-output); 0 until told
  int logicalHeight;
  int x;          // where it sits in the compositor's space (xdg-output's, else
  int y;          // wl_output's geometry), in logical units
  bool placedByXdg;  // x and y came from xdg-output, which wins over geometry
  unsigned changes;  // how many times the compositor said it changed (done)
  bool gone;
  char connector[32];  // its name, "HEADLESS-1" or "DP-2" (xdg-output 2); "" until told
};

/// An output's size as windows see it: xdg-output's, else the mode over
/// the scale. False while neither is known.
bool logicalOutputSize(const WaylandOutput& output, int* width, int* height);
/// The output's name for a message: its own, else "output N".
std::string outputLabel(const WaylandOutput& output, int index);

struct WaylandGlobals {
  wl_display* display;
  wl_registry* registry;
  wl_compositor* compositor;
  xdg_wm_base* shell;
  wp_viewporter* viewporter;                    // these where offered, else null
  wp_fractional_scale_manager_v1* fractionalScale;
  zwlr_layer_shell_v1* layerShell;
  zxdg_output_manager_v1* xdgOutputs;
  uint32_t seatName;  // the first seat, bound by the host's seat when it listens
  uint32_t seatVersion;
  WaylandOutput outputs[kMaxOutputs];
  int outputCount;
  /// Called when an output goes away (set by the host), with its index.
  void (*outputRemoved)(void* host, int index);
  void* host;
};

/// Connects to the compositor that WAYLAND_DISPLAY names and binds what the
/// saver needs; false with a reason when there is none or it lacks xdg-shell.
bool connectWayland(WaylandGlobals* globals, std::string* why);
/// Whether a compositor answers at WAYLAND_DISPLAY now (connects, then
/// lets go).
bool waylandAnswers();
void disconnectWayland(WaylandGlobals* globals);
