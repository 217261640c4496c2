// Whether a maximized or full-screen window covers an output, from what
// KWin's window-management interface (org_kde_plasma_window_management)
// tells of every window: its state, its place and its virtual desktops.
// The wallpaper's pause source on KWin, which sends frame callbacks to a
// surface under anything. KWin hands the interface only to a program whose
// installed menu entry asks for it; without it nothing is watched.
#pragma once

#include "platform/non_windows/pause_sources.h"
#include "platform/wayland/wayland_globals.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct org_kde_plasma_virtual_desktop;
struct org_kde_plasma_virtual_desktop_management;
struct org_kde_plasma_window;
struct org_kde_plasma_window_management;

/// One window as KWin describes it.
struct ManagedWindow {
  uint32_t state;  // org_kde_plasma_window_management.state bits
  int x, y, width, height;  // in the compositor's space; width 0 until told
  std::vector<std::string> desktops;  // none: on every desktop
};

/// The output's place in the compositor's space.
struct OutputArea {
  int x, y, width, height;
};

/// Whether `window` is maximized or full screen, not minimized, on one of
/// the desktops shown (`shownDesktops`; none known: on any) and with its
/// middle on `area`.
bool windowCovers(const ManagedWindow& window, const std::vector<std::string>& shownDesktops,
                  const OutputArea& area);

struct WatchedWindow {
  ManagedWindow window;
  org_kde_plasma_window* proxy;
  struct KWinWindowWatch* watch;
};

struct WatchedDesktop {
  org_kde_plasma_virtual_desktop* proxy;
  std::string id;
  bool shown;  // activated, and not deactivated since
  struct KWinWindowWatch* watch;
};

/// The watch: a connection of its own to KWin (so that its descriptor is
/// a pause source beside the host's), the windows and desktops it lists,
/// and the output whose cover it reports.
struct KWinWindowWatch {
  wl_display* display;  // null: no KWin, or the interface not granted
  wl_registry* registry;
  org_kde_plasma_window_management* management;
  uint32_t version;
  org_kde_plasma_virtual_desktop_management* desktopManagement;
  std::list<WatchedWindow> windows;  // listeners hold their addresses
  std::list<WatchedDesktop> desktops;
  std::vector<std::string> shownDesktops;  // the shown desktops' ids
  bool showingDesktop;  // every window moved aside
  const WaylandOutput* output;
  bool covered;
};

/// Connects and asks for the interface; without it (not KWin, or not
/// granted) the watch stays off, and says nothing.
void startKWinWindowWatch(KWinWindowWatch* watch, const WaylandOutput* output);
bool kwinWindowWatchRunning(const KWinWindowWatch& watch);
void endKWinWindowWatch(KWinWindowWatch* watch);
/// The watch in the host's pause sources, under kHiddenCovered.
PauseSource kwinWindowPauseSource(KWinWindowWatch* watch);
