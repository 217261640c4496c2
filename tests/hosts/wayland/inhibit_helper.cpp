// A test's video player: a plain window that asks the compositor not to
// idle while it is shown (idle-inhibit), held until the process is stopped.
//   inhibit_helper     prints "inhibiting" once the compositor has the ask
#include "helper_client.h"
#include "idle-inhibit-client-protocol.h"

#include <cstdio>

int main() {
  zwp_idle_inhibit_manager_v1* inhibitors = nullptr;
  const ExtraGlobal extras[] = {
      {&zwp_idle_inhibit_manager_v1_interface, 1, 1, reinterpret_cast<void**>(&inhibitors)}};
  static HelperClient client;
  if (!connectHelper("inhibit_helper", extras, 1, &client)) return 1;
  if (!client.compositor || !client.shm || !client.shell || !inhibitors) {
    std::fprintf(stderr, "inhibit_helper: the compositor offers no idle inhibitor\n");
    return 1;
  }
  static PlainWindow window;
  openPlainWindow(&client, "player", false, 64, 64, &window);
  zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitors, window.surface);
  wl_display_roundtrip(client.display);
  std::printf("inhibiting\n");
  std::fflush(stdout);
  while (wl_display_dispatch(client.display) >= 0) {
  }
  return 0;
}
