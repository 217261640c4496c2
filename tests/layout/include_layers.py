#!/usr/bin/env python3
"""Reads every project #include and fails on one that runs against the
layers: base, sim, render, shell at the bottom; the platform contract
(platform/*.h) beneath them all but the core; the host logic every build
shares (platform/common), what every host without Windows shares
(platform/non_windows), one folder per host, and the Linux program's entry
(platform/linux) on top, which alone picks among the hosts. In tests/, the
shared fixtures (tests/support) sit beneath the tests that use them: they
include nothing from the other test folders.

  include_layers.py ROOT        check the tree at ROOT
  include_layers.py --self-test check that planted faults are found
"""
import os
import re
import sys
import tempfile

CORE = {"base", "sim", "render", "shell"}
HOSTS = {"headless", "x11", "wayland", "web", "win32", "plasma"}
# What each layer may include, besides the system's own headers.
ALLOWED = {
    "base": {"base"},
    "sim": {"base", "sim"},
    "render": {"base", "sim", "render", "contract"},
    "shell": CORE | {"contract"},
    "contract": {"contract"},
    "common": CORE | {"contract", "common"},
    "non_windows": CORE | {"contract", "common", "non_windows"},
    "headless": CORE | {"contract", "common", "non_windows", "headless"},
    "x11": CORE | {"contract", "common", "non_windows", "x11"},
    "wayland": CORE | {"contract", "common", "non_windows", "wayland"},
    "web": CORE | {"contract", "common", "non_windows", "web"},
    "plasma": CORE | {"contract", "common", "non_windows", "plasma"},
    "win32": CORE | {"contract", "common", "win32"},
    "linux": CORE | {"contract", "common", "non_windows", "headless", "x11", "wayland", "linux"},
}
# platform/os.h is the shell's door to the system. Inside the platform wing
# only the screen saver library's implementations include it (they define
# what it declares); everything else there includes what it uses directly.
OS_HEADER = "platform/os.h"
OS_HEADER_USERS = ("platform/non_windows/saver_window.cpp", "platform/win32/")
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    parts = path.split("/")
    if parts[0] in CORE:
        return parts[0]
    if parts[0] != "platform":
        return None  # tests, bench and generated code may include anything
    if len(parts) == 2:
        return "contract"
    return parts[1] if parts[1] in ALLOWED else "unknown"


def violations(root):
    found = []
    for top in sorted(CORE | {"platform"}):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                found += file_violations(root, path)
    return found + support_violations(root)


def support_violations(root):
    """Headers that tests/support includes by bare name must be its own."""
    tests = os.path.join(root, "tests")
    support = os.path.join(tests, "support")
    elsewhere = {}
    for folder, _, files in os.walk(tests):
        if os.path.commonpath([folder, support]) == support:
            continue
        for name in files:
            elsewhere.setdefault(name, os.path.relpath(os.path.join(folder, name), root))
    found = []
    for folder, _, files in os.walk(support):
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            with open(os.path.join(root, path), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    mine = os.path.exists(os.path.join(folder, target))
                    other = (elsewhere.get(target) if "/" not in target
                             else target if target.startswith("tests/") else None)
                    if other and not mine and not other.startswith("tests/support/"):
                        found.append(f"{path}:{number}: includes {target} "
                                     f"(support may not reach {other.replace(os.sep, '/')})")
    return found


def file_violations(root, path):
    source = layer_of(path)
    found = []
    if source == "unknown":
        return [f"{path}: a platform folder that is neither shared nor a host"]
    with open(os.path.join(root, path), encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1)
            wanted = layer_of(target)
            if wanted is None:
                continue
            where = f"{path}:{number}: includes {target}"
            if wanted not in ALLOWED[source]:
                found.append(f"{where} ({source} may not reach {wanted})")
            elif (target == OS_HEADER and source not in CORE | {"contract"}
                  and not path.startswith(OS_HEADER_USERS)):
                found.append(f"{where} (include the header that declares what is used)")
    return found


def self_test():
    planted = {
        "base/clock.cpp": '#include "base/clock.h"\n#include "platform/os.h"\n',
        "render/puff_drawing.cpp": '#include "sim/swirl.h"\n#include "shell/scene.h"\n',
        "platform/x11/host.cpp": '#include "platform/non_windows/backend.h"\n#include "platform/wayland/seat.h"\n',
        "platform/non_windows/backend.h": '#include "platform/os.h"\n#include <cstdint>\n',
        "platform/non_windows/saver_window.cpp": '#include "platform/os.h"\n',
        "platform/linux/main.cpp": '#include "platform/x11/host.h"\n#include "xdg-shell-client-protocol.h"\n',
        "platform/extra/thing.cpp": '#include "base/clock.h"\n',
        "tests/support/session.cpp": '#include "session.h"\n#include "base/clock.h"\n',
        "tests/support/session.h": '#include <string>\n',
        "tests/support/fixture.h": '#include "session.h"\n#include "monitors.h"\n',
        "tests/hosts/x11/monitors.h": '#include "session.h"\n',
        "tests/unit/clock_test.cpp": '#include "session.h"\n',
    }
    expected = {
        "base/clock.cpp:2", "render/puff_drawing.cpp:2", "platform/x11/host.cpp:2",
        "platform/non_windows/backend.h:1", "platform/extra/thing.cpp",
        "tests/support/fixture.h:2",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        found = {line.split(": ")[0] for line in violations(root)}
    if found != expected:
        print("self-test: found", sorted(found), "expected", sorted(expected))
        return 1
    print("self-test: every planted fault found, nothing else")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    print(f"{len(found)} includes against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
