#!/usr/bin/env python3
"""Reads every project #include and fails on one that runs against the
layers: base, sim, render, shell at the bottom; the platform contract
(platform/*.h) beneath them all but the core; the host logic every build
shares (platform/common), what every host without Windows shares
(platform/non_windows), one folder per host, and the Linux program's entry
(platform/linux) on top, which alone picks among the hosts. In tests/, the
shared fixtures (tests/support) sit beneath the tests that use them: they
include nothing from the other test folders. In the core and the
platform wing, a module (NAME.h with NAME.cpp) never includes, directly or through others, a
module that includes it back: each folder's modules stand in layers of
their own.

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
    return found + support_violations(root) + ring_violations(root)


# NOTE: the Wayland host's record (host_state.h) holds every part of the
# host and the parts reach back into it; undoing that means a record of its
# own for each part. Only this exact ring is let through: one more module in
# it fails.
KNOWN_RINGS = [
    {"platform/wayland/host_loop", "platform/wayland/host_state", "platform/wayland/saver_surface",
     "platform/wayland/surface_roles", "platform/wayland/wayland_host"},
]


def module_includes(root):
    """Each product module (a path without its extension: NAME.h and
    NAME.cpp are one) and the product modules its files include."""
    graph = {}
    for folder, _, files in (walked for top in sorted(CORE | {"platform"})
                             for walked in os.walk(os.path.join(root, top))):
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            module = os.path.splitext(path)[0]
            targets = graph.setdefault(module, set())
            with open(os.path.join(root, path), encoding="utf-8") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if match and layer_of(match.group(1)) is not None:
                        target = os.path.splitext(match.group(1))[0]
                        if target != module:
                            targets.add(target)
    return graph


def ring_violations(root):
    """Modules that include each other, directly or in a ring: one line
    per ring, naming its modules (Tarjan's strongly connected components,
    without recursion)."""
    graph = module_includes(root)
    index, low, on_stack, stack, rings = {}, {}, set(), [], []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            module, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in graph:
                    continue  # a header the tree does not hold (generated)
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[module] = min(low[module], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[module])
            if low[module] == index[module]:
                ring = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    ring.append(member)
                    if member == module:
                        break
                if len(ring) > 1 and set(ring) not in KNOWN_RINGS:
                    rings.append(sorted(ring))
    return [f"{ring[0]}: includes in a ring with {', '.join(ring[1:])}" for ring in sorted(rings)]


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
        # A ring of three modules, one of them through its header only.
        "platform/headless/writer.h": '#include "platform/headless/record.h"\n',
        "platform/headless/writer.cpp": '#include "platform/headless/placing.h"\n',
        "platform/headless/placing.cpp": '#include "platform/headless/writer.h"\n',
        "platform/headless/record.h": '#include <string>\n',
        "platform/headless/record.cpp": '#include "platform/headless/record.h"\n',
        "platform/headless/top.cpp": '#include "platform/headless/writer.h"\n',
    }
    expected = {
        "base/clock.cpp:2", "render/puff_drawing.cpp:2", "platform/x11/host.cpp:2",
        "platform/non_windows/backend.h:1", "platform/extra/thing.cpp",
        "tests/support/fixture.h:2", "platform/headless/placing",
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
