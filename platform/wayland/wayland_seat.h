// The seat's keyboard and pointer, turned into the close rules' input.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/wayland/wayland_globals.h"

struct wl_keyboard;
struct wl_pointer;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

struct wl_seat;

struct WaylandSeat {
  SaverMode mode;
  wl_seat* seat;
  wl_keyboard* keyboard;
  wl_pointer* pointer;
  xkb_context* xkb;
  xkb_keymap* keymap;
  xkb_state* keyState;
  CloseWatch watch;
  bool pointerSeen;  // motion counts from where the pointer first entered
  int keysDown;      // pressed on our surface and not yet released
  void (*deliver)(void* host, const InputEvent& event);
  void* host;
};

/// Listens to the seat's keyboard and pointer as they come and go; every
/// input goes to `deliver`. Full screen hides the pointer over the saver.
void openSeat(WaylandSeat* seat, WaylandGlobals* globals, SaverMode mode,
              void (*deliver)(void* host, const InputEvent& event), void* host);
void closeSeat(WaylandSeat* seat);
