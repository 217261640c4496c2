#!/bin/bash
# The Debian package for real: installed into this machine with apt-get, its
# own autopkgtest run on it, its xscreensaver hack run by the real daemon and
# its menu entry by MATE's screen saver, its manual page found, and then
# purged with none of its files left behind; the source's other packages
# lying beside it go along. Needs root (CI runs as root).
#   package_roundtrip.sh DEB BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(realpath "$1")"
build="$2"
fail() { echo "package round trip: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
export DEBIAN_FRONTEND=noninteractive
scratch="$(mktemp -d /tmp/wisps-roundtrip-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
# The source's other binary packages go along where their deb lies beside
# DEB.
debs=("$deb") packages=(wisps) left_out=()
version="${deb##*/wisps_}" version="${version%%_*}"
for package in $(sed -n 's/^Package: *//p' "$root/debian/control"); do
  [ "$package" = wisps ] && continue
  beside="$(find "$(dirname "$deb")" -maxdepth 1 -name "${package}_${version}_*.deb" | head -n 1)"
  if [ -n "$beside" ]; then
    debs+=("$beside") packages+=("$package")
  else
    left_out+=("$package")
  fi
done
apt-get install -y --no-install-recommends "${debs[@]}" >/dev/null
files="$(dpkg -L "${packages[@]}" | while read -r path; do [ -f "$path" ] && echo "$path"; done)"
for path in /usr/bin/wisps /usr/libexec/xscreensaver/wisps /usr/share/xscreensaver/config/wisps.xml \
            /usr/share/applications/wisps.desktop /usr/share/applications/screensavers/wisps.desktop \
            /usr/share/metainfo/org.example.wisps.metainfo.xml /usr/share/doc/wisps/README.md.gz \
            /usr/share/doc/wisps/wisps.png /usr/share/doc/wisps/wisps.webp /usr/share/doc/wisps/wisps-web.png \
            /usr/share/icons/hicolor/{256x256,128x128,64x64,48x48,32x32,24x24,16x16}/apps/wisps.png \
            /usr/lib/systemd/user/wisps-idle.service /usr/share/wisps/autostart/wisps-idle.desktop; do
  grep -qx "$path" <<<"$files" || fail "$path is not in the package"
done
# The README's pages of detail go with it (compressed when they are large).
for page in desktops costs headless web releases design; do
  grep -Eqx "/usr/share/doc/wisps/$page\.md(\.gz)?" <<<"$files" || fail "docs/$page.md is not in the package"
done
# --idle's unit is installed, not turned on for every user.
[ ! -e /etc/systemd/user/graphical-session.target.wants/wisps-idle.service ] ||
  fail "wisps-idle.service was enabled for every user"
# One program: the hack is a link to it.
[ "$(readlink -f /usr/libexec/xscreensaver/wisps)" = /usr/bin/wisps ] ||
  fail "/usr/libexec/xscreensaver/wisps is not a link to /usr/bin/wisps"
man -w wisps | grep -q '/usr/share/man/man6/wisps.6' || fail "man -w wisps finds no page"
/usr/bin/wisps --version | grep -q '^wisps ' || fail "the installed wisps does not run"

# The package's own tests (debian/tests), as Debian runs them, on this
# machine: the source they need is debian/ and the digest they check.
mkdir -p "$scratch/source/tests"
cp -r "$root/debian" "$scratch/source/"
# The tests of a package left out go with it.
for package in "${left_out[@]}"; do
  awk -v package="$package" 'BEGIN { RS = ""; ORS = "\n\n" } $0 !~ "Depends: " package "[ ,\n]"' \
    "$scratch/source/debian/tests/control" >"$scratch/control" && mv "$scratch/control" "$scratch/source/debian/tests/control"
done
tests="$(grep -c '^Tests:' "$scratch/source/debian/tests/control")"
mkdir -p "$scratch/source/tests/expected"
cp "$root/tests/expected/headless_runs.txt" "$scratch/source/tests/expected/"
autopkgtest --output-dir "$scratch/autopkgtest" "${debs[@]}" "$scratch/source/" -- null >"$scratch/autopkgtest.log" 2>&1 ||
  { cat "$scratch/autopkgtest.log"; fail "autopkgtest failed"; }
grep -E '^[a-z-]+ +PASS' "$scratch/autopkgtest/summary" | wc -l | grep -qx "$tests" ||
  { cat "$scratch/autopkgtest/summary"; fail "autopkgtest did not pass all $tests tests"; }

WISPS_HACK=/usr/libexec/xscreensaver/wisps "$build/tests/xscreensaver_test" >/dev/null ||
  fail "the xscreensaver daemon did not run the installed hack"
"$build/tests/mate_screensaver_test" >"$scratch/mate.log" 2>&1 ||
  { grep -v '^\[' "$scratch/mate.log" | tail -30; fail "MATE's screen saver did not run the installed entry"; }
apt-get purge -y "${packages[@]}" >/dev/null
left=""
for path in $files; do [ -e "$path" ] && left="$left $path"; done
[ -z "$left" ] || fail "left behind after purge:$left"
echo "package round trip ok: installed, its autopkgtest passed, run by xscreensaver and by MATE's screen saver, man page found, purged clean"
