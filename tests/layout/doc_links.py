#!/usr/bin/env python3
"""Reads README.md and the pages in docs/ and fails on a link that leads
nowhere: a relative link or picture whose file is missing, a #section no
heading of the page makes, or a path of the tree named in backticks
(`tests/...`, `platform/...`) that is not there any more.

  doc_links.py ROOT         check the pages under ROOT
  doc_links.py --self-test  check that planted faults are found
"""
import glob
import os
import re
import sys
import tempfile

# Backticked words that start so name a place in the tree.
TREE = ("base/", "sim/", "render/", "shell/", "platform/", "tests/", "scripts/",
        "cmake/", "packaging/", "debian/", "docs/", "bench/")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\n]+)`")
FENCE = re.compile(r"^(    |\t)")


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    with open(path, encoding="utf-8") as page:
        for line in page:
            match = re.match(r"^#{1,6}\s+(.*)$", line)
            if not match:
                continue
            base = slug(match.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def in_tree(root, word):
    word = word.split()[0].rstrip(".,;:)")
    # A built program is named by its source (tests/preset_frames).
    for candidate in (word, word + ".cpp", word + ".py", word + ".sh"):
        if glob.glob(os.path.join(root, candidate)):
            return True
    return False


def page_faults(root, path):
    faults = []
    name = os.path.relpath(path, root)
    folder = os.path.dirname(path)
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    for number, line in enumerate(lines, 1):
        for target in LINK.findall(line):
            if re.match(r"^[a-z]+:", target):
                continue  # http:, https:, mailto:
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
            if not os.path.exists(linked):
                faults.append(f"{name}:{number}: {target}: no such file")
            elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                faults.append(f"{name}:{number}: {target}: no such section")
        if FENCE.match(line):
            words = [line.strip()]  # a command shown as typed
        else:
            words = CODE.findall(line)
        for word in words:
            for part in word.split():
                if part.startswith(TREE) and not in_tree(root, part):
                    faults.append(f"{name}:{number}: {part}: not in the tree")
    return faults


def faults_of(root):
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    found = []
    for path in pages:
        found += page_faults(root, path)
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        os.makedirs(os.path.join(root, "tests"))
        open(os.path.join(root, "tests", "kept.cpp"), "w").close()
        with open(os.path.join(root, "docs", "a.md"), "w") as page:
            page.write("# A page\n\n## The live wallpaper\n\nSee [b](#the-live-wallpaper), `tests/kept`.\n")
        good = "# R\n\n[a](docs/a.md#the-live-wallpaper) and `tests/kept.cpp`\n\n    tests/kept.cpp --flag\n"
        cases = [
            ("[gone](docs/gone.md)", "no such file"),
            ("[a](docs/a.md#no-section)", "no such section"),
            ("[here](#nowhere)", "no such section"),
            ("`tests/moved_test.cpp`", "not in the tree"),
            ("    scripts/gone --quick", "not in the tree"),
        ]
        with open(os.path.join(root, "README.md"), "w") as readme:
            readme.write(good)
        if faults_of(root):
            print("doc_links self-test: a sound page was refused:", faults_of(root))
            return 1
        for planted, expected in cases:
            with open(os.path.join(root, "README.md"), "w") as readme:
                readme.write(good + "\n" + planted + "\n")
            found = faults_of(root)
            if not any(expected in fault for fault in found):
                print(f"doc_links self-test: {planted!r} was not found ({found})")
                return 1
    print(f"doc_links self-test: {len(cases)} planted faults found, a sound page passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    found = faults_of(sys.argv[1])
    for fault in found:
        print(fault)
    if found:
        print(f"doc_links: {len(found)} links or paths lead nowhere")
        return 1
    print("doc_links: every link and path in README.md and docs/ is there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
