#!/bin/bash
# Runs a GoogleTest program of the Windows build under Wine, each test in a
# process of its own (the saver's process-wide state starts fresh), on a
# private Xvfb for Wine's OpenGL. Usage: run_under_wine.sh PREFIX PROGRAM.exe
set -uo pipefail
export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=-all
program="$2"

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 320x240x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null' EXIT
read -r -t 20 -u "$fd" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
# One server for the whole run: one started on demand quits 3 s after its
# last client, and a test starting on a loaded machine just then finds the
# connection reset.
wineserver -p

tests=$(wine "$program" --gtest_list_tests | tr -d '\r' | awk '
  /^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
[ -n "$tests" ] || { echo "no tests listed by $program" >&2; exit 1; }
failed=0 count=0
run_one() { output=$(wine "$program" --gtest_filter="$1" 2>&1) && grep -q '\[  PASSED  \] 1 test' <<<"$output"; }
for test in $tests; do
  count=$((count + 1))
  passed=0
  run_one "$test" && passed=1
  # Wine's own transport failing is not the test's verdict: that test runs again, once.
  if [ "$passed" -eq 0 ] && grep -q '^wine client error' <<<"$output"; then
    echo "Wine's server connection failed under $test; running it again"
    run_one "$test" && passed=1
  fi
  if [ "$passed" -eq 0 ]; then
    echo "$output" | tr -d '\r'
    echo "FAILED under Wine: $test"
    failed=$((failed + 1))
  fi
done
echo "$count tests of $(basename "$program") under Wine, $failed failed"
[ "$failed" -eq 0 ]
