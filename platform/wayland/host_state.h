// The Wayland host's one state record: the connection, the saver surface
// with its role, the seat, the focus handover, the wallpaper's cover watch
// (sway's or KWin's) and the other outputs' processes. runWayland makes it; every listener and
// callback is handed it as its data.
#pragma once

#include "platform/non_windows/pause_sources.h"
#include "platform/non_windows/power_source.h"
#include "platform/non_windows/tick_schedule.h"
#include "platform/non_windows/visibility.h"
#include "platform/wayland/covered_outputs.h"
#include "platform/wayland/focus_handover.h"
#include "platform/wayland/kwin_windows.h"
#include "platform/wayland/output_processes.h"
#include "platform/wayland/pointer_reference.h"
#include "platform/wayland/saver_surface.h"
#include "platform/wayland/surface_roles.h"
#include "platform/wayland/wayland_globals.h"
#include "platform/wayland/wayland_host.h"
#include "platform/wayland/wayland_seat.h"

struct WaylandHost {
  WaylandGlobals globals;
  SaverMode mode;
  bool wallpaper;  // a layer below the windows; mode is then ForeignWindow
  WallpaperLayer wallpaperLayer;
  int backgroundWidth;  // the GNOME Shell extension's window (mode ForeignWindow); 0 when not
  int backgroundHeight;
  bool layered;  // a layer surface, not an xdg toplevel
  int output;    // full screen: the index of the output this process covers
  SaverSurface surface;
  XdgRole xdg;
  LayerRole layer;
  WaylandSeat seat;
  HWND saver;
  SettlingSize wanted;  // the buffer's size in pixels as last worked out
  int wantedScale;      // and the integer scale it goes with
  bool closing;
  bool outputGone;
  FocusHandover focus;  // shared with the other outputs' processes
  CoverWatch cover;     // the wallpaper on sway: whether windows cover this output
  KWinWindowWatch windows;  // the same on KWin, from its window list
  PowerSource supply;   // the power rules
  FramePace pace;
  SaverVisibility visibility;  // what the pause sources say
  PauseSources pauses;         // a cover watch and the power supply
  PointerReference* pointerStart;  // full screen: shared by all output processes
  // Full screen over several outputs, and the wallpaper: the first
  // process holds the others'.
  OutputProcesses processes;
};

/// The process's one record, made afresh for `request` before the
/// connection: nothing open or watched, and the focus count every output's
/// process will share. It lives as long as the process, as the connection
/// it will hold does.
WaylandHost* createHost(const WaylandRequest& request);
/// The start of one output's run in this process (the first's, or a
/// forked child's on its own connection): no surface, seat or watch open,
/// nothing pending, and the connection's callbacks pointed at `host`.
void resetHost(WaylandHost* host, int output);
/// The end of runWayland: the other outputs' processes stopped and the
/// shared count let go. The connection stays until the process ends:
/// letting EGL go unloads Mesa's driver and strands its allocations.
void destroyHost(WaylandHost* host);

/// Input from the seat or the toplevel (`data` is the host): what closes
/// the saver closes it.
void noteInput(void* data, const InputEvent& event);
