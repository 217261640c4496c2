#!/bin/bash
# `cmake --install` puts wisps where users and xscreensaver look for it.
set -euo pipefail
build="$1"
prefix="$(mktemp -d /tmp/wisps-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install layout: $*" >&2; exit 1; }
for binary in bin/wisps libexec/xscreensaver/wisps; do
  [ -x "$prefix/$binary" ] || fail "$binary missing or not executable"
  "$prefix/$binary" --version | grep -q '^wisps ' || fail "$binary does not run"
done
# One program: the hack is a relative link to it, which holds wherever the tree goes.
[ "$(readlink "$prefix/libexec/xscreensaver/wisps")" = ../../bin/wisps ] ||
  fail "libexec/xscreensaver/wisps is not a link to ../../bin/wisps"
config="$prefix/share/xscreensaver/config/wisps.xml"
[ -f "$config" ] || fail "no xscreensaver config"
python3 - "$config" <<'PY' || fail "xscreensaver config is not what xscreensaver reads"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "wisps", root.attrib
assert root.get("_label") == "Wisps" and root.get("gl") == "yes"
assert [c.get("arg") for c in root.findall("command")] == ["--root"]
assert root.find("_description").text.strip()
assert not root.findall("number") and not root.findall("boolean") and not root.findall("select")
PY
desktop="$prefix/share/applications/wisps.desktop"
[ -f "$desktop" ] || fail "no .desktop file"
grep -qxF "Exec=$prefix/bin/wisps" "$desktop" && grep -qx 'Type=Application' "$desktop" &&
  grep -qx 'Name=Wisps' "$desktop" || fail ".desktop file does not launch wisps where it is installed"
# KWin grants its window list to the program this entry runs.
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_plasma_window_management' "$desktop" ||
  fail ".desktop file does not ask KWin for its window list"
grep -qx 'Icon=wisps' "$desktop" || fail ".desktop file names no icon"
# MATE's screen saver: its menu lists this folder, and runs Exec from the hack folders.
saver="$prefix/share/applications/screensavers/wisps.desktop"
[ -f "$saver" ] || fail "no screen saver .desktop file"
for line in 'Exec=wisps --root' 'TryExec=wisps' 'Categories=Screensaver;' 'OnlyShowIn=MATE;' 'Icon=wisps'; do
  grep -qxF "$line" "$saver" || fail "screen saver .desktop file lacks $line"
done
for size in 256 128 64 48 32 24 16; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/wisps.png"
  file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," || fail "no ${size}x${size} PNG icon"
done
[ -f "$prefix/share/metainfo/org.example.wisps.metainfo.xml" ] || fail "no AppStream metainfo"
[ -f "$prefix/share/man/man6/wisps.6" ] || fail "no manual page"
grep -q '^\.TH WISPS 6 .*"wisps '"$("$prefix/bin/wisps" --version | cut -d' ' -f2)"'"' "$prefix/share/man/man6/wisps.6" ||
  fail "the manual page does not carry the program's version"
# --idle's starters: the user unit runs the installed program, and systemd
# reads it; the autostart entry is there to copy.
unit="$prefix/lib/systemd/user/wisps-idle.service"
[ -f "$unit" ] || fail "no wisps-idle.service"
grep -qxF "ExecStart=$prefix/bin/wisps --idle 300" "$unit" || fail "wisps-idle.service does not run the installed wisps --idle"
grep -qx 'WantedBy=graphical-session.target' "$unit" || fail "wisps-idle.service is not for the graphical session"
if command -v systemd-analyze >/dev/null; then
  # A user manager of its own to ask; the manual page is not on man's path here.
  runtime="$(mktemp -d /tmp/wisps-runtime-XXXXXX)"
  verified="$(XDG_RUNTIME_DIR="$runtime" systemd-analyze --user --man=no verify "$unit" 2>&1)" ||
    { rm -rf "$runtime"; fail "systemd-analyze: $verified"; }
  rm -rf "$runtime"
  [ -z "$verified" ] || fail "systemd-analyze: $verified"
fi
grep -qx 'Exec=wisps --idle 300' "$prefix/share/wisps/autostart/wisps-idle.desktop" ||
  fail "no autostart entry running wisps --idle"
# The program links no Qt; the Plasma wallpaper, where built, is where
# Plasma and Qt look for it.
! ldd "$prefix/bin/wisps" | grep -q 'libQt' || fail "bin/wisps links Qt"
if [ -f "$build/qml/org/example/wisps/qmldir" ]; then
  wallpaper="$prefix/share/plasma/wallpapers/org.example.wisps.wallpaper"
  for file in metadata.json contents/ui/main.qml contents/config/main.xml contents/images/wisps.png; do
    [ -f "$wallpaper/$file" ] || fail "the Plasma wallpaper has no $file"
  done
  grep -q '"Id": "org.example.wisps.wallpaper"' "$wallpaper/metadata.json" || fail "the wallpaper's Id is not its folder's"
  ! grep -q '@WISPS' "$wallpaper/metadata.json" "$wallpaper/contents/ui/main.qml" || fail "the wallpaper's files were not made for a Plasma"
  module="$(find "$prefix" -path '*/qt[56]/qml/org/example/wisps/qmldir')"
  [ -n "$module" ] && [ -f "$(dirname "$module")/libwispsplasma.so" ] || fail "no QML module under qt5/qml or qt6/qml"
  [ -f "$prefix/share/metainfo/org.example.wisps.wallpaper.metainfo.xml" ] || fail "no AppStream addon for the wallpaper"
fi
echo "install layout ok"
