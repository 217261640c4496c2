// The Wayland host's loop: the compositor's events read and dispatched, the
// frame timer paced by the compositor's frame callbacks, and the sleep
// between, which lasts until the next thing due.
#pragma once

struct WaylandHost;

/// Reads and dispatches what has come, waiting up to `milliseconds`
/// (kNoWaitLimit: until an event or a stop signal); false when the
/// connection is gone. `host` is the WaylandHost.
bool pumpEvents(void* host, int milliseconds);
/// Runs the saver until input, a stop signal or the output's end; the
/// process exit status (kOutputGoneStatus when the output went).
int runLoop(WaylandHost* host);
/// The key that closed the saver is released into our surface, not the
/// window below: waits for it briefly before letting go.
void swallowClosingRelease(WaylandHost* host);
/// The output's pause sources: the power supply's rules, and for the
/// wallpaper KWin's window watch or sway's cover watch; endPauseSources
/// closes them.
void startPauseSources(WaylandHost* host);
void endPauseSources(WaylandHost* host);
