#!/usr/bin/env bash
# cmake/wine-launch.sh tries a launch again only when the program never started (a non-zero
# exit with no output at all), and reports a program that ran and failed after one try.
set -euo pipefail
launch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Never starts twice, then runs.
cat >"$work/flaky" <<'SH'
#!/bin/sh
n=$(cat "$1" 2>/dev/null || echo 0); n=$((n + 1)); echo "$n" >"$1"
[ "$n" -lt 3 ] && exit 1
echo "ran on try $n"
SH
chmod +x "$work/flaky"
out=$(sh "$launch" "$work/flaky" "$work/count" 2>"$work/err") || fail "a third try that ran failed"
[ "$out" = "ran on try 3" ] || fail "output: $out"
[ "$(grep -c 'never started' "$work/err")" = 2 ] || fail "two failed launches not told"

# Runs, prints and fails: tried once, its output and status kept.
cat >"$work/failing" <<'SH'
#!/bin/sh
n=$(cat "$1" 2>/dev/null || echo 0); echo $((n + 1)) >"$1"
echo "[  FAILED  ] one test"; exit 2
SH
chmod +x "$work/failing"
status=0
out=$(sh "$launch" "$work/failing" "$work/failed-count" 2>/dev/null) || status=$?
[ "$status" = 2 ] || fail "status $status"
[ "$out" = "[  FAILED  ] one test" ] || fail "output: $out"
[ "$(cat "$work/failed-count")" = 1 ] || fail "a program that ran was started again"

# Never starts at all: three tries, then its status.
status=0
sh "$launch" sh -c 'exit 5' 2>/dev/null || status=$?
[ "$status" = 5 ] || fail "status $status after three launches"
echo "wine-launch.sh: all cases passed"
