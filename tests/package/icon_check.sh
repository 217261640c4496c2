#!/bin/bash
# The icons in the build are what the program draws now: each is rendered
# again with the arguments the build used and must come out byte for byte
# the same, so an icon left over from an older picture fails here.
#   icon_check.sh BUILD_DIR WISPS "SIZES" ARGUMENTS...
set -euo pipefail
build="$1"
wisps="$2"
sizes="$3"
shift 3
scratch="$(mktemp -d /tmp/wisps-icons-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
for size in $sizes; do
  icon="$build/icons/${size}x${size}/wisps.png"
  [ -f "$icon" ] || { echo "icon check: no $icon" >&2; exit 1; }
  "$wisps" --headless --size "${size}x${size}" "$@" --png "$scratch/wisps.png" >/dev/null
  cmp -s "$icon" "$scratch/wisps.png" || { echo "icon check: $icon is not what wisps draws now" >&2; exit 1; }
done
echo "icons ok: $sizes"
