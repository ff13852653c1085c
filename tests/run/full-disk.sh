#!/usr/bin/env bash
# quarvel-batch --run on a small memory disk that fills while MRT (the stand-in, which behaves
# as MRT does: it exits 0, its GeoTIFF cut short) writes a job's layers: the job fails naming
# the file it could not finish, nothing is recorded done, and once there is room again a
# second --run makes and records it. Needs to mount a tmpfs (root); elsewhere it says so and
# passes.
#
# usage: full-disk.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u

batch=$1
resample=$2
mrtmosaic=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-full-disk-XXXXXX")
disk="$work/disk"
mkdir -p "$disk"
cleanup() {
    if mountpoint -q "$disk" 2>/dev/null; then
        umount "$disk" 2>/dev/null || umount -l "$disk"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! mount -t tmpfs -o size=512k,mode=0755 quarvel-full-disk "$disk" 2>/dev/null; then
    echo "FULL DISK TESTS SKIPPED: cannot mount a tmpfs here"
    exit 0
fi

# shellcheck source=../EndToEndCases.sh
source "$(dirname "$0")/../EndToEndCases.sh"
install_standin_mrt "$resample" "$mrtmosaic"
export STANDIN_BAND_COUNT=3 STANDIN_LOG="$work/records.txt"
unset STANDIN_FAIL_INPUT STANDIN_DELAY_MS STANDIN_LAYERS STANDIN_HOLD_UNTIL

src="$disk/src"
granule=MOD09Q1.A2009001.h20v02.005.hdf
base=MOD09Q1.A2009001.H20V02.005
quarvel() { "$batch" --source "$src" --mrt "$mrt" --product MOD09Q1 --bands "1 1 1" "$@"; }
layer() { printf '%s' "$src/week01/${base}_res.sur_refl_b0$1.tif"; }

# --- The disk fills after the first layer ---
begin full-disk-then-room-again
mkdir -p "$src/week01"
: >"$src/week01/$granule"
STANDIN_HOLD_UNTIL="$work/filled" quarvel --run --jobs 1 >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 500); do [ -s "$(layer 1)" ] && break; sleep 0.02; done
[ -s "$(layer 1)" ] || fail "the first layer was not written: $(cat "$work/out.txt")"
# Fill what is left, then let resample write on.
dd if=/dev/zero of="$disk/filler" bs=4k >/dev/null 2>&1
touch "$work/filled"
wait "$pid"
code=$?
[ "$code" = 4 ] || fail "exit $code, not 4: $(cat "$work/out.txt")"
grep -q -F "$(layer 2) is incomplete: " "$work/out.txt" ||
    fail "the cut layer is not named: $(cat "$work/out.txt")"
grep -q '^1 jobs\?: 0 succeeded, 1 failed' "$work/out.txt" || fail "counts: $(cat "$work/out.txt")"
ls "$src/.quarvel" 2>/dev/null | grep -q '\.done$' && fail "a job was recorded done"
[ ! -e "$(layer 3)" ] || fail "resample wrote on after the disk was full"
[ "$(awk -F'\t' '$1 == "resample" { print $2 }' "$work/records.txt")" = 0 ] ||
    fail "the stand-in did not exit 0 on the full disk: $(cat "$work/records.txt")"
quarvel --status >"$work/status.txt" 2>&1
grep -q '^1 jobs\?: 0 done' "$work/status.txt" || fail "--status: $(cat "$work/status.txt")"

# Room again: the next run makes every layer and records the job.
rm -f "$disk/filler"
quarvel --run --jobs 1 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 0 ] || fail "second run: exit $code: $(cat "$work/out.txt")"
grep -q '^1 jobs\?: 1 succeeded, 0 failed, 0 done before' "$work/out.txt" ||
    fail "second run: $(cat "$work/out.txt")"
for n in 1 2 3; do expect_file "$(layer "$n")"; done
[ "$(ls "$src/.quarvel" | grep -c '\.done$')" = 1 ] || fail "the job was not recorded"

# A layer deleted since: --status and the next run no longer count the job done.
rm -f "$(layer 3)"
quarvel --status >"$work/status.txt" 2>&1
grep -q '^1 jobs\?: 0 done' "$work/status.txt" || fail "--status after a deletion: $(cat "$work/status.txt")"
quarvel --run --jobs 1 >"$work/out.txt" 2>&1 || fail "third run: exit $?: $(cat "$work/out.txt")"
grep -q '^1 jobs\?: 1 succeeded' "$work/out.txt" || fail "third run: $(cat "$work/out.txt")"
expect_file "$(layer 3)"
end

echo "full disk: $passed passed, $failures failed"
[ "$failures" = 0 ]
