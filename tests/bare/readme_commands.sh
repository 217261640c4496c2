#!/bin/bash
# The README's two commands on a bare Debian system, as a newcomer runs them,
# in two steps CI can overlap with other work:
#
#   tests/bare/readme_commands.sh run SUITE DIR
#       a new bare system in DIR; `scripts/run` there (no display: it must
#       write wisps.png), then the tests' set-up (`scripts/test --stage deps`)
#   tests/bare/readme_commands.sh test SUITE DIR
#       in that same system, the stages every release must pass: the web
#       page, the plain build with every unit and host test, the Debian
#       package's round trip. Sanitizers, Wine, fuzzing and the soak run on
#       the machine's own system.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: readme_commands.sh run|test SUITE DIR" >&2; exit 2; }
step="$1" suite="$2" dir="$3"
here="$(cd "$(dirname "$0")" && pwd)"
started=$SECONDS
case "$step" in
  run)
    echo "== $suite, bare: scripts/run"
    WISPS_BARE_REUSE= "$here/in_bare_system.sh" "$suite" "$dir" bash -c '
      set -euo pipefail
      rm -f wisps.png
      scripts/run
      # A PNG, written by the program itself.
      [ "$(head -c 8 wisps.png | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ] ||
        { echo "scripts/run wrote no PNG" >&2; exit 1; }
      echo "== scripts/run wrote wisps.png; now the tests'"'"' set-up"
      scripts/test --stage deps
      # The downloaded packages are not needed again: over a gigabyte a system.
      apt-get clean
    ' ;;
  test)
    echo "== $suite, bare: scripts/test --stage web plain package"
    WISPS_BARE_REUSE=1 "$here/in_bare_system.sh" "$suite" "$dir" scripts/test --stage web plain package ;;
  *) echo "usage: readme_commands.sh run|test SUITE DIR" >&2; exit 2 ;;
esac
echo "== $suite, bare: $step done in $((SECONDS - started)) s"
