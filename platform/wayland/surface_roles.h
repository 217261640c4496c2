// The two roles the saver surface can take: an xdg toplevel (a window, or
// full screen the xdg way) or a layer-shell surface (full screen as saver
// and lock programs do it, or the wallpaper). Each has its own record; the
// surface's size and scale are the surface's (saver_surface.h).
#pragma once

struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct WaylandHost;

struct XdgRole {
  xdg_surface* xdgSurface;
  xdg_toplevel* toplevel;
};

struct LayerRole {
  zwlr_layer_surface_v1* layer;
};

/// Gives the open surface its role, the layer where the host is layered,
/// else the toplevel, and commits it for the first configure.
void openRole(WaylandHost* host);
/// Ends the role (and a toplevel's activation), after the saver and before
/// the surface.
void closeRole(WaylandHost* host);
