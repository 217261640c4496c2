// A test's keyboard and pointer on KWin, through its fake input interface,
// and a plain window when asked for one.
//   kwin_input_helper FIFO   then lines on FIFO: "key CODE" (an evdev key
//                            code, pressed and released), "move DX DY",
//                            "click", "window APPID W H" (a grey W x H
//                            toplevel), "close" (that window goes); "done"
//                            on stdout after each; the end of input ends it.
#include "helper_client.h"
#include "kwin-fake-input-client-protocol.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// What each command works on.
struct Helper {
  HelperClient client;
  org_kde_kwin_fake_input* input = nullptr;
  PlainWindow window;
};

const uint32_t kLeftButton = 272;  // BTN_LEFT

void obey(const std::string& line, void* data) {
  Helper* helper = static_cast<Helper*>(data);
  wl_display* display = helper->client.display;
  double dx = 0, dy = 0;
  unsigned code = 0;
  int width = 0, height = 0;
  char appId[64];
  org_kde_kwin_fake_input* input = helper->input;
  if (std::sscanf(line.c_str(), "key %u", &code) == 1) {
    org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
  } else if (std::sscanf(line.c_str(), "move %lf %lf", &dx, &dy) == 2) {
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
  } else if (line == "click") {
    org_kde_kwin_fake_input_button(input, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_button(input, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
  } else if (std::sscanf(line.c_str(), "window %63s %d %d", appId, &width, &height) == 3 &&
             width > 0 && height > 0 && helper->client.shell) {
    openPlainWindow(&helper->client, appId, true, width, height, &helper->window);
  } else if (line == "close") {
    closePlainWindow(&helper->window);
  } else {
    std::fprintf(stderr, "kwin_input_helper: unknown command '%s'\n", line.c_str());
  }
  wl_display_roundtrip(display);
  std::printf("done\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kwin_input_helper FIFO\n");
    return 2;
  }
  static Helper helper;
  const ExtraGlobal extras[] = {
      {&org_kde_kwin_fake_input_interface, 4, 4, reinterpret_cast<void**>(&helper.input)}};
  if (!connectHelper("kwin_input_helper", extras, 1, &helper.client)) return 1;
  if (!helper.input || !helper.client.compositor || !helper.client.shm) {
    std::fprintf(stderr, "kwin_input_helper: the compositor offers no fake input to this program\n");
    return 1;
  }
  // KWin drops a device's events until it has said who it is.
  org_kde_kwin_fake_input_authenticate(helper.input, "wisps tests", "keys and a pointer for the tests");
  wl_display_roundtrip(helper.client.display);
  return serveCommands(&helper.client, argv[1], obey, &helper, &helper.window);
}
