// --idle on Wayland: the compositor's idle notice is the shared idle loop's
// source, and each saver it runs is the full-screen Wayland host.
#include "platform/wayland/idle_saver.h"

#include "platform/non_windows/idle_loop.h"
#include "platform/non_windows/message_text.h"
#include "platform/wayland/idle_watch.h"

#include <string>

namespace {

bool pump(void* watch, int milliseconds, int wakeFd, int otherFd) {
  return pumpIdleWatch(static_cast<IdleWatch*>(watch), milliseconds, wakeFd, otherFd);
}

int runSaver(const void* request) { return runWayland(*static_cast<const WaylandRequest*>(request)); }

}  // namespace

int runWaylandIdle(int seconds, const WaylandRequest& saver) {
  IdleWatch watch;
  std::string why;
  if (!openIdleWatch(&watch, seconds, &why)) {
    report(why);
    return 1;
  }
  IdleSource source{&watch, &watch.idle, &watch.idled, idleWatchFd(&watch), pump,
                    "lost the connection to the Wayland compositor"};
  int status = runIdleLoop(source, runSaver, &saver);
  closeIdleWatch(&watch);
  return status;
}
