#!/bin/sh
# Runs WISPS with the arguments in headless_digest.txt and compares what
# --digest prints with the value written there.
#   headless_digest.sh WISPS [DIGEST_FILE]
set -eu
wisps="$1"
table="${2:-$(dirname "$0")/headless_digest.txt}"
arguments="$(sed -n 's/^arguments: //p' "$table")"
expected="$(sed -n 's/^expected: //p' "$table")"
[ -n "$arguments" ] && [ -n "$expected" ] || { echo "headless digest: $table holds no arguments or value" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# shellcheck disable=SC2086  # the arguments are words
"$wisps" --headless $arguments --png "$scratch/wisps.png" --digest >"$scratch/out" 2>"$scratch/err" ||
  { cat "$scratch/err" >&2; echo "headless digest: $wisps failed" >&2; exit 1; }
got="$(cat "$scratch/out")"
[ "$got" = "$expected" ] || { echo "headless digest: $wisps printed '$got', expected '$expected'" >&2; exit 1; }
echo "headless digest ok: $got"
