#!/bin/sh
# Starts a Windows test program under Wine: wine-launch.sh COMMAND [ARGUMENT...]. Under many
# tests at once Wine now and then fails to start a program at all (about 3 launches in
# 10 000): it exits non-zero having printed nothing. Such a launch is tried again, up to
# three times. A program that ran prints something (every GoogleTest program does), so a
# program that ran and failed is reported as it is, once.
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
    "$@" >"$out" 2>"$err" </dev/null
    status=$?
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
        break
    fi
    echo "wine-launch.sh: the program never started (attempt $attempt, status $status)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
