// The seat's keyboard and pointer, turned into the close rules' input.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/wayland/pointer_reference.h"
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
  bool pointerSeen;  // motion counts from where the pointer was first seen
  // That point, in the compositor's space: the surface covers `place`
  // (null: the surface's own corner), and `reference` may be shared with
  // the other outputs' processes.
  const WaylandOutput* place;
  PointerReference* reference;
  PointerReference ownReference;
  int keysDown;      // pressed on our surface and not yet released
  void (*deliver)(void* host, const InputEvent& event);
  void* host;
};

/// Listens to the seat's keyboard and pointer as they come and go; every
/// input goes to `deliver`. Full screen hides the pointer over the saver.
void openSeat(WaylandSeat* seat, WaylandGlobals* globals, SaverMode mode,
              void (*deliver)(void* host, const InputEvent& event), void* host);
/// Full screen: the surface covers `place`, and motion is measured from
/// the point in `reference`, which every output's process shares.
void placeSeat(WaylandSeat* seat, const WaylandOutput* place, PointerReference* reference);
void closeSeat(WaylandSeat* seat);
