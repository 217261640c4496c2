#!/usr/bin/env python3
# Writes the Windows zip the same, byte for byte, from the same files: the
# order given, one time for every entry (SOURCE_DATE_EPOCH, in UTC), the same
# permissions, and no extra fields carrying the files' own times.
#   windows_zip.py OUT EPOCH NAME=PATH...
import os
import sys
import time
import zipfile

out, epoch, *members = sys.argv[1:]
stamp = time.gmtime(int(epoch))[:6]
partial = out + ".partial"
with zipfile.ZipFile(partial, "w") as archive:
    for member in members:
        name, path = member.split("=", 1)
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as source:
            archive.writestr(info, source.read(), compresslevel=9)
os.replace(partial, out)
