// `wisps --idle SECONDS` on X11: waits for the server to say input has been
// away that long, runs the saver in a child until input ends it, and waits
// again, until a stop signal.
#pragma once

/// The exit code: 0 after a stop signal, 1 without a display, with no idle
/// time to watch, or with another screen saver in charge.
int runX11Idle(int seconds, int (*runSaver)(const void* request), const void* request);
