#!/bin/bash
# The Debian package for real: installed into this machine with apt-get, its
# xscreensaver hack run by the real daemon, its manual page found, and then
# purged with none of its files left behind. Needs root (CI runs as root).
#   package_roundtrip.sh DEB BUILD_DIR
set -euo pipefail
deb="$(realpath "$1")"
build="$2"
fail() { echo "package round trip: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$deb" >/dev/null
files="$(dpkg -L wisps | while read -r path; do [ -f "$path" ] && echo "$path"; done)"
for path in /usr/bin/wisps /usr/libexec/xscreensaver/wisps /usr/share/xscreensaver/config/wisps.xml \
            /usr/share/applications/wisps.desktop /usr/share/doc/wisps/README.md.gz \
            /usr/share/doc/wisps/wisps.png /usr/share/doc/wisps/wisps.webp /usr/share/doc/wisps/wisps-web.png; do
  grep -qx "$path" <<<"$files" || fail "$path is not in the package"
done
man -w wisps | grep -q '/usr/share/man/man6/wisps.6' || fail "man -w wisps finds no page"
/usr/bin/wisps --version | grep -q '^wisps ' || fail "the installed wisps does not run"
WISPS_HACK=/usr/libexec/xscreensaver/wisps "$build/tests/xscreensaver_test" >/dev/null ||
  fail "the xscreensaver daemon did not run the installed hack"
apt-get purge -y wisps >/dev/null
left=""
for path in $files; do [ -e "$path" ] && left="$left $path"; done
[ -z "$left" ] || fail "left behind after purge:$left"
echo "package round trip ok: installed, run by xscreensaver, man page found, purged clean"
