#!/usr/bin/python3
# Input for a headless mutter's seat, and pictures of its monitor, through its
# RemoteDesktop and ScreenCast D-Bus APIs. The seat has devices only while a
# session runs, and the session lives as long as this process's bus
# connection, so it stays: "ready" on stdout once the session has started,
# then one "done" for each command read from the FIFO named on the command
# line: "key CODE" presses and releases an evdev key code, "keysym SYM" an X
# keysym, "button CODE" presses and releases an evdev button, "move DX DY"
# moves the pointer by so many pixels, "shot PATH" writes what the monitor
# shows now as a PNG (PipeWire's stream through GStreamer). The end of the
# FIFO's input ends it, and so does the time limit given, whatever it is
# waiting for. Connectors named after
# the time limit get a stream each, in that order, instead of the primary
# monitor's: "shot PATH N" is the Nth's picture.
import signal
import subprocess
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"


def main():
    if len(sys.argv) < 3:
        print("usage: remote_desktop.py FIFO SECONDS [CONNECTOR...]", file=sys.stderr)
        return 2
    signal.alarm(int(sys.argv[2]))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(name, path, interface, method, arguments=None):
        return bus.call_sync(name, path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()

    # mutter takes its bus names a moment after its Wayland socket appears.
    for _ in range(100):
        if all(call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", GLib.Variant("(s)", (name,)))[0]
               for name in (REMOTE_DESKTOP, SCREEN_CAST)):
            break
        GLib.usleep(100000)
    else:
        print("remote desktop: mutter offers no remote desktop on this bus", file=sys.stderr)
        return 1
    session = call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                   "CreateSession")[0]
    session_id = call(REMOTE_DESKTOP, session, "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", (REMOTE_DESKTOP + ".Session", "SessionId")))[0]
    # The screen cast rides on the same session and starts with it.
    cast = call(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                          GLib.Variant("s", session_id)},)))[0]
    connectors = sys.argv[3:] or [""]  # "": the primary monitor
    streams = [call(SCREEN_CAST, cast, SCREEN_CAST + ".Session", "RecordMonitor",
                    GLib.Variant("(sa{sv})", (connector, {})))[0] for connector in connectors]
    loop = GLib.MainLoop()
    nodes = {}

    def stream_added(_bus, _sender, path, _interface, _signal, parameters, _data):
        nodes[path] = parameters.unpack()[0]
        if len(nodes) == len(streams):
            loop.quit()

    for stream in streams:
        bus.signal_subscribe(None, SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream, None,
                             Gio.DBusSignalFlags.NONE, stream_added, None)
    call(REMOTE_DESKTOP, session, REMOTE_DESKTOP + ".Session", "Start")
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if len(nodes) != len(streams):
        print("remote desktop: the screen cast never reached PipeWire", file=sys.stderr)
        return 1
    print("ready", flush=True)

    keys = {"key": "NotifyKeyboardKeycode", "keysym": "NotifyKeyboardKeysym"}
    with open(sys.argv[1]) as commands:
        for line in commands:
            words = line.split()
            if len(words) == 2 and words[0] in keys:
                for pressed in (True, False):
                    call(REMOTE_DESKTOP, session, REMOTE_DESKTOP + ".Session", keys[words[0]],
                         GLib.Variant("(ub)", (int(words[1], 0), pressed)))
            elif len(words) == 2 and words[0] == "button":
                for pressed in (True, False):
                    call(REMOTE_DESKTOP, session, REMOTE_DESKTOP + ".Session", "NotifyPointerButton",
                         GLib.Variant("(ib)", (int(words[1], 0), pressed)))
            elif len(words) == 3 and words[0] == "move":
                call(REMOTE_DESKTOP, session, REMOTE_DESKTOP + ".Session", "NotifyPointerMotionRelative",
                     GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
            elif len(words) in (2, 3) and words[0] == "shot" and \
                    int(words[2] if len(words) == 3 else 0) < len(streams):
                # A few frames, each replacing the last: the newest is kept.
                node = nodes[streams[int(words[2]) if len(words) == 3 else 0]]
                # mutter sends frames only as the screen changes, so a still
                # one may give fewer than three: the last is sent again
                # every 100 ms meanwhile.
                pipeline = ["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % node,
                            "keepalive-time=100", "num-buffers=3", "!", "videoconvert", "!", "pngenc", "!",
                            "multifilesink", "location=" + words[1]]
                try:
                    if subprocess.run(pipeline, timeout=10).returncode != 0:
                        print("remote desktop: gst-launch-1.0 failed", file=sys.stderr)
                except subprocess.TimeoutExpired:
                    print("remote desktop: no picture from the screen cast", file=sys.stderr)
            else:
                print("remote desktop: cannot do '%s'" % line.strip(), file=sys.stderr)
                return 2
            print("done", flush=True)
    call(REMOTE_DESKTOP, session, REMOTE_DESKTOP + ".Session", "Stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
