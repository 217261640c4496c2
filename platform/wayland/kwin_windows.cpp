// KWin's windows and virtual desktops, each a proxy with a listener on the
// watch's own connection, and the cover rule applied to them after each
// batch of events. Every event is taken as it comes: a window that went
// before it was asked for is told of as unmapped, and forgotten then.
#include "platform/wayland/kwin_windows.h"

#include "plasma-virtual-desktop-client-protocol.h"
#include "plasma-window-management-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

// The versions whose events the listeners below answer, every one of them.
const uint32_t kManagementVersion = 16;
const uint32_t kDesktopManagementVersion = 2;
// window_with_uuid's (get_window_by_uuid is 12's), and the window's destroy.
const uint32_t kUuidSince = 13;
const uint32_t kWindowDestroySince = 4;

bool has(uint32_t state, uint32_t bit) { return (state & bit) != 0; }

// A linear search is enough here, since the lists hold the ids of a few virtual desktops.
bool listed(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool windowCovers(const ManagedWindow& window, const std::vector<std::string>& shownDesktops,
                  const OutputArea& area) {
  // The tests run from the state to the place, and a window has to pass each of them. What is
  // still unknown about its desktops counts in favour of cover, but an unknown place counts
  // against it.
  const uint32_t state = window.state;
  if (has(state, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED)) return false;
  if (!has(state, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MAXIMIZED) &&
      !has(state, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN))
    return false;
  // A window starts with all its numbers at 0 until its geometry event comes. Without this test
  // its middle would be 0,0, and it would seem to cover the output at the origin.
  if (window.width <= 0 || window.height <= 0) return false;
  // Either list may be empty: the window named no desktop, or no shown desktop is known. Both
  // count as shown, so the watch still works where the desktop interface is not offered.
  bool shown = has(state, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ON_ALL_DESKTOPS) ||
               window.desktops.empty() || shownDesktops.empty() ||
               std::any_of(window.desktops.begin(), window.desktops.end(),
                           [&](const std::string& id) { return listed(shownDesktops, id); });
  if (!shown) return false;
  // A maximized window keeps to one output (less what panels keep); a
  // window over two is on the one that holds its middle, as KWin places it.
  long middleX = window.x + window.width / 2L, middleY = window.y + window.height / 2L;
  // The far edges are left out, so a middle on the border of two outputs belongs to one of them. A
  // window at x 1920, 1920 wide, has its middle at 2880: that is on an output spanning 1920 to
  // 3840, and not on its neighbour spanning 0 to 1920. The sums are made in long, so that adding a
  // width to a place does not overflow int.
  return middleX >= area.x && middleX < static_cast<long>(area.x) + area.width && middleY >= area.y &&
         middleY < static_cast<long>(area.y) + area.height;
}

namespace {

// ---- one window

// Before version 4 a window has no destroy request: only the proxy goes.
void destroyWindowProxy(const KWinWindowWatch& watch, org_kde_plasma_window* proxy) {
  // The window's proxy has the version its manager was bound at, and sending a request newer than
  // that is a protocol error, which ends the connection.
  if (watch.version >= kWindowDestroySince)
    org_kde_plasma_window_destroy(proxy);
  else
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
}

// After this call `watched` is gone, so the watch's address is read out first and the proxy is
// destroyed while its entry still exists.
void forgetWindow(WatchedWindow* watched) {
  KWinWindowWatch* watch = watched->watch;
  destroyWindowProxy(*watch, watched->proxy);
  // The entry is found by its address, not by its contents. Removing it from a list leaves the
  // other entries where they are, so the addresses their listeners hold stay good.
  watch->windows.remove_if([&](const WatchedWindow& w) { return &w == watched; });
}

ManagedWindow& of(void* data) { return static_cast<WatchedWindow*>(data)->window; }

// These empty handlers are needed: libwayland aborts the program when an event arrives whose
// listener slot is null.
void ignoreText(void*, org_kde_plasma_window*, const char*) {}
void ignoreTwoTexts(void*, org_kde_plasma_window*, const char*, const char*) {}
void ignoreNumber(void*, org_kde_plasma_window*, uint32_t) {}
void ignoreDesktopNumber(void*, org_kde_plasma_window*, int32_t) {}
void ignoreEvent(void*, org_kde_plasma_window*) {}
void ignoreParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}

// The event carries the whole set of bits, not a change to it, so it replaces what was stored.
void stateChanged(void* data, org_kde_plasma_window*, uint32_t flags) { of(data).state = flags; }
void geometry(void* data, org_kde_plasma_window*, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  ManagedWindow& window = of(data);
  window.x = x;
  window.y = y;
  // The sizes come unsigned and are kept as int. The cap of 1048576 keeps the cast from turning a
  // huge value negative: 4294967295 becomes 1048576 and not -1, which windowCovers would take for
  // a window without a place.
  window.width = static_cast<int>(std::min<uint32_t>(width, 1u << 20));
  window.height = static_cast<int>(std::min<uint32_t>(height, 1u << 20));
}
void desktopEntered(void* data, org_kde_plasma_window*, const char* id) {
  ManagedWindow& window = of(data);
  // An id is kept once, however often it is told.
  if (id && !listed(window.desktops, id)) window.desktops.push_back(id);
}
// A window that has left its last desktop ends with an empty list, which windowCovers reads as
// being on every desktop.
void desktopLeft(void* data, org_kde_plasma_window*, const char* id) {
  ManagedWindow& window = of(data);
  if (id) window.desktops.erase(std::remove(window.desktops.begin(), window.desktops.end(), id),
                                window.desktops.end());
}
// The entry behind `data` is freed here, so nothing may use it afterwards.
void unmapped(void* data, org_kde_plasma_window*) { forgetWindow(static_cast<WatchedWindow*>(data)); }

// Filled by name: a newer protocol file has more events, which a watch
// bound at kManagementVersion is never sent.
org_kde_plasma_window_listener windowListener() {
  org_kde_plasma_window_listener l{};
  l.title_changed = ignoreText;
  l.app_id_changed = ignoreText;
  l.state_changed = stateChanged;
  l.virtual_desktop_changed = ignoreDesktopNumber;
  l.themed_icon_name_changed = ignoreText;
  l.unmapped = unmapped;
  l.initial_state = ignoreEvent;
  l.parent_window = ignoreParent;
  l.geometry = geometry;
  l.icon_changed = ignoreEvent;
  l.pid_changed = ignoreNumber;
  l.virtual_desktop_entered = desktopEntered;
  l.virtual_desktop_left = desktopLeft;
  l.application_menu = ignoreTwoTexts;
  l.activity_entered = ignoreText;
  l.activity_left = ignoreText;
  l.resource_name_changed = ignoreText;
  return l;
}
// libwayland keeps the listener's address and does not copy it, so the listener has to outlive
// every proxy it is given to.
const org_kde_plasma_window_listener kWindowListener = windowListener();

void watchWindow(KWinWindowWatch* watch, org_kde_plasma_window* proxy) {
  if (!proxy) return;
  // The entry goes into the list first, because the listener is given its address there. State and
  // size start at 0, so the window covers nothing until its events come. The listener is added in
  // the same handler that asked for the window, before any of its events can be dispatched.
  watch->windows.push_back(WatchedWindow{ManagedWindow{0, 0, 0, 0, 0, {}}, proxy, watch});
  org_kde_plasma_window_add_listener(proxy, &kWindowListener, &watch->windows.back());
}

// ---- the window list

KWinWindowWatch* watchOf(void* data) { return static_cast<KWinWindowWatch*>(data); }

// "Show desktop" moves every window aside, minimized or not.
void showDesktopChanged(void* data, org_kde_plasma_window_management*, uint32_t state) {
  // While this is set, coveredNow reports no cover, whatever the windows' own states say.
  watchOf(data)->showingDesktop = state == ORG_KDE_PLASMA_WINDOW_MANAGEMENT_SHOW_DESKTOP_ENABLED;
}
// Before window_with_uuid, windows come by number.
void windowAdded(void* data, org_kde_plasma_window_management* management, uint32_t id) {
  KWinWindowWatch* watch = watchOf(data);
  // From kUuidSince on this event is passed over, so that a window announced both ways does not
  // get two entries.
  if (watch->version < kUuidSince) watchWindow(watch, org_kde_plasma_window_management_get_window(management, id));
}
void windowWithUuid(void* data, org_kde_plasma_window_management* management, uint32_t, const char* uuid) {
  if (uuid) watchWindow(watchOf(data), org_kde_plasma_window_management_get_window_by_uuid(management, uuid));
}
void stackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
void stackingOrderUuids(void*, org_kde_plasma_window_management*, const char*) {}

org_kde_plasma_window_management_listener managementListener() {
  org_kde_plasma_window_management_listener l{};
  l.show_desktop_changed = showDesktopChanged;
  l.window = windowAdded;
  l.stacking_order_changed = stackingOrder;
  l.stacking_order_uuid_changed = stackingOrderUuids;
  l.window_with_uuid = windowWithUuid;
  return l;
}
const org_kde_plasma_window_management_listener kManagementListener = managementListener();

// ---- virtual desktops: which are shown

void noteShown(KWinWindowWatch* watch) {
  // The list is rebuilt from the desktops' flags on each change, so it cannot drift from them. It
  // holds copies of the ids, and for that reason a changed id or a removed desktop needs a rebuild
  // too.
  watch->shownDesktops.clear();
  for (const WatchedDesktop& desktop : watch->desktops)
    if (desktop.shown) watch->shownDesktops.push_back(desktop.id);
}

WatchedDesktop* desktopOf(void* data) { return static_cast<WatchedDesktop*>(data); }
void desktopId(void* data, org_kde_plasma_virtual_desktop*, const char* id) {
  WatchedDesktop* desktop = desktopOf(data);
  if (id) desktop->id = id;
  noteShown(desktop->watch);
}
void desktopName(void*, org_kde_plasma_virtual_desktop*, const char*) {}
void desktopActivated(void* data, org_kde_plasma_virtual_desktop*) {
  desktopOf(data)->shown = true;
  noteShown(desktopOf(data)->watch);
}
void desktopDeactivated(void* data, org_kde_plasma_virtual_desktop*) {
  // Until another desktop is activated the shown list may be empty, which would let windows of any
  // desktop count. The cover rule is applied after the pending events are handled, not between two
  // of them.
  desktopOf(data)->shown = false;
  noteShown(desktopOf(data)->watch);
}
void desktopDone(void*, org_kde_plasma_virtual_desktop*) {}
void desktopRemoved(void* data, org_kde_plasma_virtual_desktop* proxy) {
  const WatchedDesktop* gone = desktopOf(data);
  // The watch is read out before the entry is removed, since `gone` dangles after that. The shown
  // list is rebuilt last, so that the removed desktop's id drops out of it.
  KWinWindowWatch* watch = gone->watch;
  org_kde_plasma_virtual_desktop_destroy(proxy);
  watch->desktops.remove_if([&](const WatchedDesktop& d) { return &d == gone; });
  noteShown(watch);
}

org_kde_plasma_virtual_desktop_listener desktopListener() {
  org_kde_plasma_virtual_desktop_listener l{};
  l.desktop_id = desktopId;
  l.name = desktopName;
  l.activated = desktopActivated;
  l.deactivated = desktopDeactivated;
  l.done = desktopDone;
  l.removed = desktopRemoved;
  return l;
}
const org_kde_plasma_virtual_desktop_listener kDesktopListener = desktopListener();

void desktopCreated(void* data, org_kde_plasma_virtual_desktop_management* management, const char* id,
                    uint32_t) {
  KWinWindowWatch* watch = watchOf(data);
  if (!id) return;
  org_kde_plasma_virtual_desktop* proxy = org_kde_plasma_virtual_desktop_management_get_virtual_desktop(management, id);
  if (!proxy) return;
  // The id is stored at once, without waiting for the desktop's own id event. The desktop counts
  // as not shown until it is activated.
  watch->desktops.push_back(WatchedDesktop{proxy, id, false, watch});
  org_kde_plasma_virtual_desktop_add_listener(proxy, &kDesktopListener, &watch->desktops.back());
}
// The desktop's own removed event follows, and lets it go.
void desktopManagementRemoved(void*, org_kde_plasma_virtual_desktop_management*, const char*) {}
void desktopManagementDone(void*, org_kde_plasma_virtual_desktop_management*) {}
void desktopRows(void*, org_kde_plasma_virtual_desktop_management*, uint32_t) {}

org_kde_plasma_virtual_desktop_management_listener desktopManagementListener() {
  org_kde_plasma_virtual_desktop_management_listener l{};
  l.desktop_created = desktopCreated;
  l.desktop_removed = desktopManagementRemoved;
  l.done = desktopManagementDone;
  l.rows = desktopRows;
  return l;
}
const org_kde_plasma_virtual_desktop_management_listener kDesktopManagementListener = desktopManagementListener();

// ---- the registry

void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  KWinWindowWatch* watch = watchOf(data);
  // The first global of each kind is bound and a second is ignored, so no proxy is overwritten and
  // lost.
  if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0 && !watch->management) {
    // Binding takes the lower of what is offered and what the listeners answer: an offer of 18 is
    // bound at 16, an offer of 10 at 10, and windows then come by number. The result is stored,
    // because windowAdded and destroyWindowProxy choose by it.
    watch->version = std::min(version, kManagementVersion);
    watch->management = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, watch->version));
    org_kde_plasma_window_management_add_listener(watch->management, &kManagementListener, watch);
  } else if (std::strcmp(interface, org_kde_plasma_virtual_desktop_management_interface.name) == 0 &&
             !watch->desktopManagement) {
    watch->desktopManagement = static_cast<org_kde_plasma_virtual_desktop_management*>(
        wl_registry_bind(registry, name, &org_kde_plasma_virtual_desktop_management_interface,
                         std::min(version, kDesktopManagementVersion)));
    org_kde_plasma_virtual_desktop_management_add_listener(watch->desktopManagement,
                                                           &kDesktopManagementListener, watch);
  }
}
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

bool coveredNow(const KWinWindowWatch& watch) {
  // With the watch ended, or the output's size not known, the answer is no cover, so the wallpaper
  // is not paused on a guess.
  if (!watch.display || !watch.output || watch.showingDesktop) return false;
  int width = 0, height = 0;
  if (!logicalOutputSize(*watch.output, &width, &height)) return false;
  OutputArea area{watch.output->x, watch.output->y, width, height};
  // One window has to cover the output by itself; several that fill it together do not add up.
  return std::any_of(watch.windows.begin(), watch.windows.end(), [&](const WatchedWindow& w) {
    return windowCovers(w.window, watch.shownDesktops, area);
  });
}

// Takes in what came without blocking: reads only what poll says is there.
bool dispatchWithoutWaiting(wl_display* display) {
  // A nonzero result means events are already queued, and they are handled before more is read.
  // After a zero result, the read must be either carried out or cancelled, or a later read could
  // wait forever.
  if (wl_display_prepare_read(display) == 0) {
    pollfd end{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&end, 1, 0) > 0) {
      if (wl_display_read_events(display) < 0) return false;
    } else {
      wl_display_cancel_read(display);
    }
  }
  // The handlers run here, and they may ask for new windows or desktops, so the flush comes after.
  // EAGAIN only means that the socket is full: the requests stay buffered and go out with a later
  // flush.
  if (wl_display_dispatch_pending(display) < 0) return false;
  // The windows asked for on the way.
  return wl_display_flush(display) >= 0 || errno == EAGAIN;
}

int watchFd(const void* data) {
  const KWinWindowWatch* watch = static_cast<const KWinWindowWatch*>(data);
  // The descriptor is asked for anew each time, because followWatch may have ended the connection
  // since; -1 then stands for nothing to wait on.
  return watch->display ? wl_display_get_fd(watch->display) : -1;
}

PauseReport followWatch(void* data) {
  KWinWindowWatch* watch = watchOf(data);
  // A connection that fails ends the watch: the output counts as seen.
  if (watch->display && !dispatchWithoutWaiting(watch->display)) endKWinWindowWatch(watch);
  // This is worked out on every call, even when no event came, because the output's place and size
  // are read through a pointer and may have changed. After a failed connection it gives false.
  watch->covered = coveredNow(*watch);
  return PauseReport{watch->covered, false};
}

}  // namespace

void startKWinWindowWatch(KWinWindowWatch* watch, const WaylandOutput* output) {
  // A running watch is ended first, so this can also restart one. On the first call `display` must
  // already be null, since the ending acts on it. The output is kept by address and has to outlive
  // the watch.
  endKWinWindowWatch(watch);
  watch->output = output;
  watch->display = wl_display_connect(nullptr);
  if (!watch->display) return;
  watch->registry = wl_display_get_registry(watch->display);
  wl_registry_add_listener(watch->registry, &kRegistryListener, watch);
  // The globals; then the windows and desktops there are; then their states.
  for (int round = 0; round < 3 && watch->display; ++round) {
    // Each round trip waits until the compositor has answered what the handlers of the round
    // before asked for. If the first one brings no window management, the watch ends there, and
    // the null display stops the loop.
    if (wl_display_roundtrip(watch->display) < 0 || !watch->management) endKWinWindowWatch(watch);
  }
  // The first answer is ready here, before the pause source is first followed.
  if (watch->display) watch->covered = coveredNow(*watch);
}

bool kwinWindowWatchRunning(const KWinWindowWatch& watch) { return watch.display != nullptr; }

// Calling this on a watch that is off does no harm. It must not be called from a listener, as it
// disconnects the display whose events are being dispatched.
void endKWinWindowWatch(KWinWindowWatch* watch) {
  if (watch->display) {
    // The proxies go before the connection they belong to, and before `version` is reset, since
    // destroyWindowProxy still needs it to choose the way.
    for (WatchedWindow& window : watch->windows) destroyWindowProxy(*watch, window.proxy);
    for (WatchedDesktop& desktop : watch->desktops) org_kde_plasma_virtual_desktop_destroy(desktop.proxy);
    if (watch->desktopManagement) org_kde_plasma_virtual_desktop_management_destroy(watch->desktopManagement);
    if (watch->management) org_kde_plasma_window_management_destroy(watch->management);
    if (watch->registry) wl_registry_destroy(watch->registry);
    wl_display_disconnect(watch->display);
  }
  watch->display = nullptr;
  watch->registry = nullptr;
  watch->management = nullptr;
  watch->version = 0;
  watch->desktopManagement = nullptr;
  // The entries are cleared after their proxies are gone, so no listener is left holding the
  // address of a freed one.
  watch->windows.clear();
  watch->desktops.clear();
  watch->shownDesktops.clear();
  watch->showingDesktop = false;
  watch->covered = false;
}

PauseSource kwinWindowPauseSource(KWinWindowWatch* watch) {
  // The source holds the watch's address, as the listeners do, so the watch must not move or be
  // freed while the source is in use.
  return PauseSource{watch, watchFd, followWatch, kHiddenCovered};
}
