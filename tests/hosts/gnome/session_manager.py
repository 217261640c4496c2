#!/usr/bin/python3
"""A small stand-in for GNOME's session manager on a test's session bus: its
inhibitors, as video players take them, and nothing else of a session.

  session_manager.py serve     owns org.gnome.SessionManager; "serving" once it has
  session_manager.py inhibit   holds an idle inhibitor until stopped; "inhibiting"

Inhibit, Uninhibit and IsInhibited behave as gnome-session's: an inhibitor
goes when it is let go or when the client that took it leaves the bus, and
its removal is signalled (InhibitorRemoved).
"""
import signal
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
INTERFACE = """
<node><interface name="org.gnome.SessionManager">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
  <method name="Uninhibit"><arg type="u" direction="in"/></method>
  <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
  <signal name="InhibitorAdded"><arg type="o"/></signal>
  <signal name="InhibitorRemoved"><arg type="o"/></signal>
</interface></node>"""


def serve(bus):
    inhibitors = {}  # cookie: (client's unique name, flags, watch id)
    last = [0]

    def remove(cookie):
        _client, _flags, watch = inhibitors.pop(cookie)
        Gio.bus_unwatch_name(watch)
        bus.emit_signal(None, PATH, NAME, "InhibitorRemoved",
                        GLib.Variant("(o)", ("%s/Inhibitor%d" % (PATH, cookie),)))

    def method(_bus, sender, _path, _interface, member, parameters, invocation):
        if member == "Inhibit":
            last[0] += 1
            cookie = last[0]
            gone = lambda *_: cookie in inhibitors and remove(cookie)
            watch = Gio.bus_watch_name_on_connection(bus, sender, Gio.BusNameWatcherFlags.NONE,
                                                     None, gone)
            inhibitors[cookie] = (sender, parameters.unpack()[3], watch)
            bus.emit_signal(None, PATH, NAME, "InhibitorAdded",
                            GLib.Variant("(o)", ("%s/Inhibitor%d" % (PATH, cookie),)))
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif member == "Uninhibit":
            cookie = parameters.unpack()[0]
            if cookie in inhibitors:
                remove(cookie)
            invocation.return_value(None)
        else:  # IsInhibited
            flags = parameters.unpack()[0]
            held = any(f & flags for _c, f, _w in inhibitors.values())
            invocation.return_value(GLib.Variant("(b)", (held,)))

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object(PATH, info, method, None, None)
    # 4: DBUS_NAME_FLAG_DO_NOT_QUEUE; 1 back is "primary owner".
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (NAME, 4)), GLib.VariantType("(u)"),
                          Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        sys.exit("session_manager: %s is taken" % NAME)
    print("serving", flush=True)


def inhibit(bus):
    # 8: idle, as a video player asks.
    bus.call_sync(NAME, PATH, NAME, "Inhibit", GLib.Variant("(susu)", ("player", 0, "playing", 8)),
                  GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)
    print("inhibiting", flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    {"serve": serve, "inhibit": inhibit}[sys.argv[1]](bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
