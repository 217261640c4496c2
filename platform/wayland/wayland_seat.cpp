// Keys through xkbcommon (so Escape and q are keysyms, whatever the
// keymap), buttons, and pointer motion from where it was first seen.
#include "platform/wayland/wayland_seat.h"

#include "platform/common/close_rules.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Turns Wayland keyboard and pointer events into InputEvents handed to the host's callback.
// openSeat binds the seat, and capabilities then attaches or drops the two devices as the
// compositor reports them. Their handlers share one WaylandSeat, passed as the listener data:
// keymap and modifiers keep the state that key reads, while enter and motion both go through
// pointerAt. placeSeat must follow openSeat, which resets the record, and closeSeat releases what
// was acquired.
WaylandSeat* seatOf(void* data) { return static_cast<WaylandSeat*>(data); }

void deliver(WaylandSeat* seat, InputKind kind, int x = 0, int y = 0, bool closingKey = false) {
  seat->deliver(seat->host, InputEvent{kind, x, y, closingKey});
}

// --- keyboard ---

void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  WaylandSeat* seat = seatOf(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives its descriptor, so closing here covers the failed mmap as well.
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* map = xkb_keymap_new_from_string(seat->xkb, static_cast<const char*>(text),
                                               XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!map) return;
  // The old keymap is dropped only once the new one has compiled, so a keymap that fails to load
  // leaves the previous one working.
  if (seat->keyState) xkb_state_unref(seat->keyState);
  if (seat->keymap) xkb_keymap_unref(seat->keymap);
  seat->keymap = map;
  seat->keyState = xkb_state_new(map);
}

void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
// Keys let go after focus has left are not reported to this surface, so the count starts again
// from zero.
void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) { seatOf(data)->keysDown = 0; }

void key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
  WaylandSeat* seat = seatOf(data);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    // keyboardEnter ignores keys already held, so a release can arrive for a press that was never
    // counted; the guard keeps the count from going negative.
    if (seat->keysDown > 0) --seat->keysDown;
    return;
  }
  ++seat->keysDown;
  // Wayland sends evdev codes and XKB numbers the same keys 8 higher: Escape is 1 here and 9
  // there. Without a keymap the symbol is 0, and the press is still delivered.
  xkb_keysym_t sym = seat->keyState ? xkb_state_key_get_one_sym(seat->keyState, code + 8) : 0;
  bool closing = isClosingKey(sym);
  deliver(seat, InputKind::KeyDown, 0, 0, closing);
}

void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
  WaylandSeat* seat = seatOf(data);
  // The compositor sends one effective layout, passed as the locked one; the depressed and latched
  // layouts stay 0.
  if (seat->keyState) xkb_state_update_mask(seat->keyState, depressed, latched, locked, 0, 0, group);
}

void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

// libwayland keeps the pointer to a listener, not a copy, so the table has static storage.
const wl_keyboard_listener kKeyboardListener = {keymap, keyboardEnter, keyboardLeave,
                                                key,    modifiers,     repeatInfo};

// --- pointer ---

int pixels(wl_fixed_t value) { return static_cast<int>(std::lround(wl_fixed_to_double(value))); }

// A position on the surface, in the compositor's space, measured from the
// reference point (which the first position seen sets).
void pointerAt(WaylandSeat* seat, wl_fixed_t x, wl_fixed_t y) {
  // Surface coordinates are rounded, then shifted by the output's origin: x 10.6 on an output at
  // 1920 becomes 11, then 1931.
  int globalX = pixels(x), globalY = pixels(y);
  if (seat->place) {
    globalX += seat->place->x;
    globalY += seat->place->y;
  }
  pointerReference(seat->reference, globalX, globalY, &seat->watch.startX, &seat->watch.startY);
  deliver(seat, InputKind::PointerMoved, globalX, globalY);
}

void pointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
                  wl_fixed_t y) {
  WaylandSeat* seat = seatOf(data);
  // The cursor image is undefined after each enter, and setting it takes that enter's serial, so
  // hiding is repeated here; a null surface means no cursor.
  if (seat->mode == SaverMode::FullScreen) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  seat->pointerSeen = true;
  pointerAt(seat, x, y);
}

void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}

void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  WaylandSeat* seat = seatOf(data);
  if (seat->pointerSeen) pointerAt(seat, x, y);
}

void button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) deliver(seatOf(data), InputKind::ButtonDown);
}

// Scrolling delivers no input, but the handlers must exist, since libwayland aborts on an event
// whose listener entry is null.
void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void frame(void*, wl_pointer*) {}
void axisSource(void*, wl_pointer*, uint32_t) {}
void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// Bound at version 5 at most: axis_value120 and the events newer libwaylands
// add after it never come, and stay null. Named, not listed, so the one
// source fits the listener of either libwayland.
wl_pointer_listener pointerListener() {
  wl_pointer_listener listener{};
  listener.enter = pointerEnter;
  listener.leave = pointerLeave;
  listener.motion = motion;
  listener.button = button;
  listener.axis = axis;
  listener.frame = frame;
  listener.axis_source = axisSource;
  listener.axis_stop = axisStop;
  listener.axis_discrete = axisDiscrete;
  return listener;
}
const wl_pointer_listener kPointerListener = pointerListener();

// --- the seat ---

void capabilities(void* data, wl_seat* wlSeat, uint32_t caps) {
  WaylandSeat* seat = seatOf(data);
  bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD, pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  // Each event carries the full capability set, so the stored pointer tells a newly arrived device
  // from one already attached.
  if (keyboard && !seat->keyboard) {
    seat->keyboard = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat);
  } else if (!keyboard && seat->keyboard) {
    wl_keyboard_destroy(seat->keyboard);
    seat->keyboard = nullptr;
  }
  if (pointer && !seat->pointer) {
    seat->pointer = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat->pointer, &kPointerListener, seat);
  } else if (!pointer && seat->pointer) {
    wl_pointer_destroy(seat->pointer);
    seat->pointer = nullptr;
  }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {capabilities, seatName};

}  // namespace

void openSeat(WaylandSeat* seat, WaylandGlobals* globals, SaverMode mode,
              void (*deliverTo)(void* host, const InputEvent& event), void* host) {
  *seat = WaylandSeat{};
  seat->mode = mode;
  seat->watch = watchInput(mode, 0, 0);
  seat->deliver = deliverTo;
  seat->host = host;
  // This points into the record itself, so a WaylandSeat must not be copied or moved while open.
  seat->reference = &seat->ownReference;
  seat->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // With no seat advertised the record stays usable but silent, and closeSeat copes with its null
  // pointers.
  if (!globals->seatName) return;
  seat->seat = static_cast<wl_seat*>(wl_registry_bind(globals->registry, globals->seatName,
                                                      &wl_seat_interface, globals->seatVersion));
  wl_seat_add_listener(seat->seat, &kSeatListener, seat);
}

// Both pointers are kept, not copied, so their targets must outlive their use by the seat; `place`
// is read again at each pointer event.
void placeSeat(WaylandSeat* seat, const WaylandOutput* place, PointerReference* reference) {
  seat->place = place;
  seat->reference = reference;
}

void closeSeat(WaylandSeat* seat) {
  if (seat->keyboard) wl_keyboard_destroy(seat->keyboard);
  if (seat->pointer) wl_pointer_destroy(seat->pointer);
  if (seat->keyState) xkb_state_unref(seat->keyState);
  if (seat->keymap) xkb_keymap_unref(seat->keymap);
  if (seat->xkb) xkb_context_unref(seat->xkb);
  if (seat->seat) wl_seat_destroy(seat->seat);
  *seat = WaylandSeat{};
}
