#!/usr/bin/env python3
"""Every generated file of a Makefile build has one target that makes it.

make gives each target that lists a custom command's output a rule of its
own. Two such targets building at once write the same file at the same time,
and whatever compiles against it meanwhile may read half of it: a parallel
build then fails now and then, more often on fewer cores.

Usage: one_rule_per_output.py BUILD_DIR
"""
import os
import re
import sys
from collections import defaultdict

# A custom command's rule: "output: inputs", then the echo of its COMMENT.
RULE = re.compile(r"^([^\s#][^:]*): ")
ECHO = "cmake_echo_color"


def custom_rules(build_make, build_dir):
    """The outputs a target's build.make has custom-command rules for."""
    # make runs every target's build.make from the top of the build.
    with open(build_make, encoding="utf-8") as text:
        lines = text.read().splitlines()
    for rule, recipe in zip(lines, lines[1:]):
        match = RULE.match(rule)
        if match and ECHO in recipe and "--progress-num" in recipe and "Building " not in recipe \
                and "Linking " not in recipe:
            output = match.group(1)
            if not os.path.isabs(output):
                output = os.path.join(build_dir, output)
            yield os.path.normpath(output)


def main(build_dir):
    owners = defaultdict(list)
    files = 0
    # The build's current targets (a reconfigured build keeps old ones' folders).
    listing = os.path.join(build_dir, "CMakeFiles", "TargetDirectories.txt")
    if not os.path.exists(listing):
        print(f"no {listing}: not a Makefile build", file=sys.stderr)
        return 1
    with open(listing, encoding="utf-8") as text:
        target_dirs = text.read().split()
    for target_dir in target_dirs:
        build_make = os.path.join(target_dir, "build.make")
        if os.path.exists(build_make):
            files += 1
            target = os.path.basename(target_dir)[: -len(".dir")]
            for output in custom_rules(build_make, build_dir):
                owners[output].append(target)
    shared = {output: targets for output, targets in owners.items() if len(targets) > 1}
    for output, targets in sorted(shared.items()):
        print(f"{os.path.relpath(output, build_dir)} is made by {', '.join(sorted(targets))}")
    print(f"{len(owners)} generated files in {files} targets, {len(shared)} made by more than one")
    return 1 if shared else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
