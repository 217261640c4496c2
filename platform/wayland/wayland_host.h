// The Wayland host: the saver as an xdg toplevel window, full screen on
// every output (one process and one saver per output) with the same close
// rules as on X11 and Windows, or a wallpaper behind the windows.
#pragma once

#include "platform/common/close_rules.h"
#include "platform/non_windows/frame_pace.h"

/// The layer-shell layer the wallpaper takes. Bottom is above every
/// background program's surface (swaybg, swww, hyprpaper keep to the
/// background layer, where the order of two surfaces is the compositor's
/// choice) and still below every window; Background is beside them, for a
/// desktop whose icons or widgets live in the bottom layer.
enum class WallpaperLayer { Bottom, Background };

/// What to run: a window, full screen (on layer-shell overlays where the
/// compositor offers them, unless xdgFullScreen), or the wallpaper.
struct WaylandRequest {
  SaverMode mode;  // Window or FullScreen
  bool wallpaper;  // a layer below the windows on every output; input ends nothing
  bool xdgFullScreen;
  WallpaperLayer wallpaperLayer;
  // The GNOME Shell extension's window: a plain toplevel of this size with
  // kGnomeBackgroundAppId, taking no input; 0 when not.
  int backgroundWidth;
  int backgroundHeight;
  FramePace pace = {};  // --fps and --on-battery
};

/// The app id of the extension's windows, which the extension checks.
const char* const kGnomeBackgroundAppId = "wisps-gnome-background";

/// Runs the saver as asked; the process exit code. Says why in one line and
/// returns 1 when no compositor answers (or, for the wallpaper, it has no
/// layer-shell).
int runWayland(const WaylandRequest& request);
