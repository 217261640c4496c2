#!/bin/bash
# mate-screensaver runs hacks only from the system's hack folders, so in a
# mount namespace of the test's own /usr/libexec/xscreensaver becomes a
# scratch folder holding a link to the build's own install of the hack (its
# link to ../../bin/wisps resolves inside that install). The menu finds the
# entry through XDG_DATA_DIRS, and shows it once TryExec finds wisps on PATH.
#   mate_screensaver.sh BUILD_DIR TEST_BINARY
set -euo pipefail
build="$1"
test_binary="$2"
prefix="$(mktemp -d /tmp/wisps-mate-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# Root binds in a namespace of its own; anyone else maps to root in a user namespace.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
PATH="$prefix/bin:$PATH" WISPS_MATE_DATA="$prefix/share" unshare "${as_root[@]}" --mount --propagation private sh -c \
  'mount -t tmpfs wisps-hacks /usr/libexec/xscreensaver &&
   ln -s "$1/libexec/xscreensaver/wisps" /usr/libexec/xscreensaver/wisps && exec "$2"' sh "$prefix" "$test_binary"
