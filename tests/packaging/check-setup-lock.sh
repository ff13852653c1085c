#!/usr/bin/env bash
# Checks that scripts/setup waits while another installation holds the package lock, instead of
# failing, and still fails at once on any other error. apt-get, dpkg-query and sudo are
# stand-ins on PATH: the real package lock and the real packages are never touched.
#   check-setup-lock.sh SETUP
set -uo pipefail
setup="$1"
# shellcheck source=checking.sh
source "$(dirname "${BASH_SOURCE[0]}")/checking.sh"

mkdir "$work/bin"
# Nothing is installed.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get fails as apt does on a held lock while the count in $work/locked is above 0, and
# fails otherwise with APT_OTHER_ERROR set; every call is appended to $work/calls.
cat >"$work/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$WORK/calls"
n="$(cat "$WORK/locked")"
if [ "$n" -gt 0 ]; then
    echo $((n - 1)) >"$WORK/locked"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
if [ -n "${APT_OTHER_ERROR:-}" ]; then
    echo "E: Unable to locate package $APT_OTHER_ERROR" >&2
    exit 100
fi
exit 0
STANDIN
chmod +x "$work/bin/"*

# run_setup LOCKED_CALLS WAIT [ENV...]: scripts/setup quarvel-fake-package, apt-get failing on the
# lock the first LOCKED_CALLS times; sets rc and leaves the output in $work/out.
run_setup() {
    echo "$1" >"$work/locked"
    : >"$work/calls"
    local wait="$2"
    shift 2
    env PATH="$work/bin:$PATH" WORK="$work" QUARVEL_LOCK_WAIT="$wait" QUARVEL_LOCK_POLL=0.1 \
        "$@" "$setup" quarvel-fake-package >"$work/out" 2>&1
    rc=$?
}

run_setup 3 60
[ "$rc" -eq 0 ] || fail "a lock released after three tries: setup exited with $rc: $(cat "$work/out")"
[ "$(grep -c "waiting for it" "$work/out")" -eq 1 ] ||
    fail "a lock released after three tries: not said once that it waits: $(cat "$work/out")"
grep -q '^.*install .*quarvel-fake-package' "$work/calls" ||
    fail "a lock released after three tries: nothing installed: $(cat "$work/calls")"
grep -q -v 'DPkg::Lock::Timeout=60' "$work/calls" &&
    fail "apt-get not told to wait for dpkg's lock: $(cat "$work/calls")"

run_setup 1000 1
[ "$rc" -ne 0 ] || fail "a lock never released: setup succeeded"
grep -q "still held after 1 s" "$work/out" || fail "a lock never released: $(cat "$work/out")"

run_setup 0 60 APT_OTHER_ERROR=quarvel-fake-package
[ "$rc" -ne 0 ] || fail "an unknown package: setup succeeded"
grep -q "waiting" "$work/out" && fail "an unknown package: setup waited: $(cat "$work/out")"
[ "$(grep -c install "$work/calls")" -eq 1 ] || fail "an unknown package: apt-get install tried again"

run_setup 2 60 QUARVEL_LOG="$work/apt.log"
[ "$rc" -eq 0 ] || fail "quiet: setup exited with $rc"
grep -q "Could not get lock" "$work/out" && fail "quiet: apt's output printed: $(cat "$work/out")"
grep -q "Could not get lock" "$work/apt.log" || fail "quiet: apt's output not in the log"

[ "$failed" -eq 0 ] && echo "scripts/setup waits for the package lock"
exit "$failed"
