#!/usr/bin/python3
# Input for a headless mutter's seat through its RemoteDesktop D-Bus API. The
# seat has devices only while a session runs, and the session lives as long
# as this process's bus connection, so it stays: "ready" on stdout once the
# session has started, then one "done" for each command read from the FIFO
# named on the command line ("key CODE" presses and releases an evdev key
# code, "keysym SYM" an X keysym). The end of the FIFO's input ends it, and
# so does the time limit given, whatever it is waiting for.
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION_INTERFACE = BUS_NAME + ".Session"


def call(bus, name, path, interface, method, arguments=None):
    return bus.call_sync(name, path, interface, method, arguments, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def main():
    if len(sys.argv) != 3:
        print("usage: remote_desktop.py FIFO SECONDS", file=sys.stderr)
        return 2
    signal.alarm(int(sys.argv[2]))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # mutter takes its bus names a moment after its Wayland socket appears.
    for _ in range(100):
        if call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", (BUS_NAME,)))[0]:
            break
        GLib.usleep(100000)
    else:
        print("remote desktop: nothing owns " + BUS_NAME, file=sys.stderr)
        return 1
    session = call(bus, BUS_NAME, "/org/gnome/Mutter/RemoteDesktop", BUS_NAME, "CreateSession")[0]
    call(bus, BUS_NAME, session, SESSION_INTERFACE, "Start")
    print("ready", flush=True)
    methods = {"key": "NotifyKeyboardKeycode", "keysym": "NotifyKeyboardKeysym"}
    with open(sys.argv[1]) as commands:
        for line in commands:
            words = line.split()
            if len(words) != 2 or words[0] not in methods:
                print("remote desktop: cannot do '%s'" % line.strip(), file=sys.stderr)
                return 2
            for pressed in (True, False):
                call(bus, BUS_NAME, session, SESSION_INTERFACE, methods[words[0]],
                     GLib.Variant("(ub)", (int(words[1], 0), pressed)))
            print("done", flush=True)
    call(bus, BUS_NAME, session, SESSION_INTERFACE, "Stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
