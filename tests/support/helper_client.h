// What the tests' Wayland helper clients share: the connection with the
// globals each binds (compositor, shm, xdg-shell, and its own few), a plain
// grey window, and the loop that takes commands from a FIFO while it keeps
// answering the compositor.
#pragma once

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <string>

/// A global one helper wants: bound at `version` into `*slot` when offered
/// at `leastVersion` or later, the first one offered only.
struct ExtraGlobal {
  const wl_interface* type;
  uint32_t version;
  uint32_t leastVersion;
  void** slot;
};

struct HelperClient {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;  // its pings answered
  const ExtraGlobal* extras = nullptr;
  int extraCount = 0;
};

/// Connects to $WAYLAND_DISPLAY, binds the globals and the extras in one
/// roundtrip. False, with "PROGRAM: no compositor" on stderr, when none
/// answers.
bool connectHelper(const char* program, const ExtraGlobal* extras, int extraCount, HelperClient* client);

/// A grey toplevel that keeps the size it was made with.
struct PlainWindow {
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  bool configured = false;
  bool drawn = false;  // its buffer attached
};

/// Opens a width x height window with this app id (and the same title, when
/// `titled`), drawn once its first configure is answered. Configures are
/// answered at once, as a real window does: a compositor holds a change of
/// layout back until every window has answered (sway up to 200 ms).
void openPlainWindow(HelperClient* client, const std::string& appId, bool titled, int width, int height,
                     PlainWindow* window);
/// The window goes; nothing when there is none.
void closePlainWindow(PlainWindow* window);

/// Hands each line read from `commands` to `obey`, answering the
/// compositor meanwhile, until the end of input or the compositor goes.
void obeyCommands(HelperClient* client, int commands, void (*obey)(const std::string& line, void* data),
                  void* data);
/// A helper's life once it is set up: opens the test's command pipe (the
/// test's end opens once this is ready), obeys it to its end, then lets go
/// of `window` and the connection. The helper's exit status.
int serveCommands(HelperClient* client, const char* commandPipe,
                  void (*obey)(const std::string& line, void* data), void* data,
                  PlainWindow* window);
