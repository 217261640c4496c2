#!/bin/bash
# The release artefacts are reproducible: scripts/package run again, in
# other build folders, with another umask, the clock 400 days on and
# another time zone, gives the same .deb, setup program and zip, byte for
# byte, as the run that made DIST.
#   reproducible.sh DIST
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
first="$(realpath "$1")"
fail() { echo "reproducible: $*" >&2; exit 1; }
version="$(sed -n 's/^project(wisps VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
artefacts=("wisps_${version}_$(dpkg --print-architecture).deb" "wisps-$version-setup.exe" "wisps-$version-windows.zip")
for name in "${artefacts[@]}"; do [ -f "$first/$name" ] || fail "no $first/$name"; done
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$faketime" ] || fail "libfaketime is not installed"

scratch="$(mktemp -d /tmp/wisps-reproducible-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
# The monotonic clock stays true, so that timeouts inside the tools hold.
(umask 077
 export LD_PRELOAD="$faketime" FAKETIME="+400d" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ="XYZ-13"
 "$root/scripts/package" --dist "$scratch/dist" --windows-build "$scratch/build-windows") >"$scratch/log" 2>&1 ||
  { tail -30 "$scratch/log"; fail "the second scripts/package failed"; }
now="$(date +%s)"
moved="$(LD_PRELOAD="$faketime" FAKETIME="+400d" date +%s)"
[ $((moved - now)) -gt $((399 * 86400)) ] || fail "libfaketime did not move the clock"

different=()
for name in "${artefacts[@]}"; do
  cmp -s "$first/$name" "$scratch/dist/$name" || different+=("$name")
done
[ ${#different[@]} -eq 0 ] || fail "not the same bytes the second time: ${different[*]}"
echo "reproducible: ${artefacts[*]} came out byte for byte the same"
