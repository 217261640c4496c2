#!/usr/bin/env python3
"""Owns a name on the session bus as a process of a given name, as another
screen saver or a desktop's own service would, until stopped.

  bus_name_owner.py BUS_NAME PROCESS_NAME   prints "owned" once it has it
"""
import sys

from gi.repository import Gio, GLib

name, process = sys.argv[1], sys.argv[2]
with open("/proc/self/comm", "w") as comm:
    comm.write(process[:15])
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
# 4: DBUS_NAME_FLAG_DO_NOT_QUEUE; 1 back is "primary owner".
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                      Gio.DBusCallFlags.NONE, -1, None)
if reply.unpack()[0] != 1:
    sys.exit(f"bus_name_owner: {name} is taken")
print("owned", flush=True)
GLib.MainLoop().run()
