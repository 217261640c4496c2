#!/usr/bin/python3
# What a KWin output shows now, as a PNG: KWin's ScreenShot2 D-Bus API
# (CaptureScreen) writes the raw picture into a pipe, and this writes it out
# as an 8-bit RGB PNG of the output's pixels.
#   screenshot.py OUTPUT FILE   (DBUS_SESSION_BUS_ADDRESS names KWin's bus)
import os
import struct
import sys
import threading
import zlib

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

# QImage formats KWin hands out, as the byte order of one pixel in memory
# on a little-endian machine.
BYTE_ORDER = {4: "bgrx", 5: "bgra", 6: "bgra", 16: "rgbx", 17: "rgba", 18: "rgba"}


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        print("usage: screenshot.py OUTPUT FILE", file=sys.stderr)
        return 2
    output, path = sys.argv[1], sys.argv[2]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reading, writing = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(writing)
    os.close(writing)
    # KWin writes the picture from a thread of its own once it has answered;
    # it is read here meanwhile, so a full pipe never holds it up.
    data = bytearray()

    def drain():
        with os.fdopen(reading, "rb") as pipe:
            while True:
                part = pipe.read(1 << 16)
                if not part:
                    break
                data.extend(part)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        reply, _ = bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
            GLib.Variant("(sa{sv}h)", (output, {}, 0)), GLib.VariantType("(a{sv})"),
            Gio.DBusCallFlags.NONE, 10000, fds, None)
    except GLib.Error as error:
        print("screenshot.py: " + error.message, file=sys.stderr)
        fds = None
        reader.join(10)
        return 1
    fds = None  # closes this end of the pipe: the reader sees the end once KWin has written
    results = reply.unpack()[0]
    reader.join(10)
    width, height, stride = results["width"], results["height"], results["stride"]
    order = BYTE_ORDER.get(results["format"])
    if order is None or len(data) < stride * height:
        print("screenshot.py: format %d, %d of %d bytes" % (results["format"], len(data), stride * height),
              file=sys.stderr)
        return 1
    r, g, b = order.index("r"), order.index("g"), order.index("b")
    rows = []
    for y in range(height):
        line = bytes(data[y * stride:y * stride + width * 4])
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[r::4], line[g::4], line[b::4]
        rows.append(bytes(rgb))
    with open(path + ".new", "wb") as out:
        out.write(png(width, height, rows))
    os.rename(path + ".new", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
