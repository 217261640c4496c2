#!/bin/bash
# The pictures Wisps is known to make, kept as digests: sim_trace's line per
# preset (the simulation and the puff atlas without OpenGL) and the
# `--digest` of a few headless runs (every array that reaches OpenGL).
# Every build is also compared with the Linux one; these files catch a
# change that alters all of them alike. A change of the picture must be an
# edit of tests/expected/, made on purpose:
#   known_digests.sh check BUILD    compare (a CTest case)
#   known_digests.sh update BUILD   write the new values (scripts/update-digests)
set -euo pipefail
action="$1"
build="$2"
expected="$(cd "$(dirname "$0")/../expected" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$build/tests/sim_trace" > "$scratch/sim_trace.txt"
# Each line of headless_runs.txt: the arguments, then " -> " and the digest.
while IFS= read -r line; do
  case "$line" in ''|'#'*) echo "$line"; continue ;; esac
  args="${line%% -> *}"
  # shellcheck disable=SC2086  # the arguments are words
  digest="$("$build/wisps" --headless $args --digest --png /dev/null 2>/dev/null)"
  echo "$args -> ${digest#digest }"
done < "$expected/headless_runs.txt" > "$scratch/headless_runs.txt"

status=0
for name in sim_trace.txt headless_runs.txt; do
  if [ "$action" = update ]; then
    cp "$scratch/$name" "$expected/$name"
  elif ! diff -u "$expected/$name" "$scratch/$name"; then
    echo "known_digests: $name differs from tests/expected/$name (scripts/update-digests, if meant)" >&2
    status=1
  fi
done
[ "$action" = update ] && echo "wrote $expected/sim_trace.txt and $expected/headless_runs.txt"
exit "$status"
