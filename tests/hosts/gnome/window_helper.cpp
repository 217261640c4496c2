// A test's plain window under GNOME Shell: a grey toplevel with the app id
// (and title) given, shown until the process is stopped.
//   window_helper APP_ID   prints "shown" once the compositor has it
#include "helper_client.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_helper APP_ID\n");
    return 2;
  }
  static HelperClient client;
  if (!connectHelper("window_helper", nullptr, 0, &client)) return 1;
  static PlainWindow window;
  openPlainWindow(&client, argv[1], true, 320, 240, &window);
  wl_display_roundtrip(client.display);
  std::printf("shown\n");
  std::fflush(stdout);
  while (wl_display_dispatch(client.display) >= 0) {
  }
  return 0;
}
