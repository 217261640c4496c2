// A test's pointer on a wlroots compositor: a virtual pointer on the seat,
// alive while this runs, and optionally a plain window to take the focus.
//   pointer_helper FIFO    then lines on FIFO: "move DX DY", "place X Y W H"
//                          (X,Y in a W by H layout), "click", "window
//                          APPID"; the end of input ends it.
#include "helper_client.h"
#include "virtual-pointer-client-protocol.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// What this helper binds besides the shared globals.
struct PointerGlobals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

// What each command works on.
struct Helper {
  HelperClient client;
  zwlr_virtual_pointer_v1* pointer;
  PlainWindow window;
};

uint32_t nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void obey(const std::string& line, void* data) {
  Helper* helper = static_cast<Helper*>(data);
  zwlr_virtual_pointer_v1* pointer = helper->pointer;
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
    // A grey 64x64 window, enough for the compositor to map and focus it.
    openPlainWindow(&helper->client, appId, false, 64, 64, &helper->window);
  } else {
    std::fprintf(stderr, "pointer_helper: unknown command '%s'\n", line.c_str());
  }
  wl_display_roundtrip(helper->client.display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pointer_helper FIFO\n");
    return 2;
  }
  PointerGlobals globals;
  const ExtraGlobal extras[] = {
      {&wl_seat_interface, 1, 1, reinterpret_cast<void**>(&globals.seat)},
      {&zwlr_virtual_pointer_manager_v1_interface, 1, 1, reinterpret_cast<void**>(&globals.pointers)},
  };
  static Helper helper;
  if (!connectHelper("pointer_helper", extras, 2, &helper.client)) return 1;
  if (!globals.pointers || !globals.seat) {
    std::fprintf(stderr, "pointer_helper: the compositor offers no virtual pointer\n");
    return 1;
  }
  helper.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  wl_display_roundtrip(helper.client.display);
  return serveCommands(&helper.client, argv[1], obey, &helper, &helper.window);
}
