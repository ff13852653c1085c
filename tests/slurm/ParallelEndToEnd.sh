#!/usr/bin/env bash
# Runs the job list that quarvel-batch --script slurm writes with GNU parallel, as it is, with
# the stand-ins as MRT, and checks every output and record; then that a second list, after one
# job's output is wanted again, holds only what is left. Without the parallel package (and no
# way to install it) it says so and passes.
#
# usage: ParallelEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u

batch=$1
resample=$2
mrtmosaic=$3

if ! command -v parallel >/dev/null; then
    [ "$(id -u)" -eq 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends -o DPkg::Lock::Timeout=300 parallel >/dev/null 2>&1
fi
if ! command -v parallel >/dev/null; then
    echo "PARALLEL TESTS SKIPPED: GNU parallel is not installed and cannot be"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-parallel-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }

mrt="$work/MRT tools/bin"
mkdir -p "$mrt" "$work/MRT tools/data"
cp "$resample" "$mrt/resample"
cp "$mrtmosaic" "$mrt/mrtmosaic"
touch "$work/MRT tools/data/datum.txt" "$work/MRT tools/data/spheroid.txt"
export STANDIN_BAND_COUNT=3

folders=("week 02" "a(b)" "it's" "-dash")
granules=("MOD09Q1.A2009001.h20v02.005.hdf" "MOD09Q1.A2009001.h21v02.005.hdf")
source="$work/source"
for f in "${folders[@]}"; do
    mkdir -p "$source/$f"
    for g in "${granules[@]}"; do : >"$source/$f/$g"; done
done
write() {
    "$batch" --source "$source" --mrt "$mrt" --script slurm --product MOD09Q1 \
        --bands "1 0 1" "$@" >"$work/batch.out" 2>&1 || fail "quarvel-batch: $(cat "$work/batch.out")"
}

case_name="parallel -j 4 < job list"
write
# From another folder: every line enters its own.
(cd / && parallel -j 4 <"$source/!process-modis.jobs") >"$work/parallel.out" 2>&1 ||
    fail "parallel failed: $(cat "$work/parallel.out")"
for f in "${folders[@]}"; do
    for g in "${granules[@]}"; do
        base=$(printf '%s' "${g%.hdf}" | tr '[:lower:]' '[:upper:]')
        expect_file "$source/$f/${base}_res.sur_refl_b01.tif"
        expect_file "$source/$f/${base}_res.sur_refl_b03.tif"
    done
done
[ "$(ls "$source/.quarvel/" | grep -c '\.done$')" -eq 8 ] || fail "not 8 records"
[ "$(ls "$source/.quarvel/" | grep -c '\.partial$')" -eq 0 ] || fail "a record left half-written"
"$batch" --status --source "$source" --mrt "$mrt" --product MOD09Q1 --bands "1 0 1" \
    >"$work/status.out" 2>&1
grep -qx '8 jobs: 8 done, 0 failed, 0 not run' "$work/status.out" ||
    fail "--status: $(cat "$work/status.out")"

case_name="a second list after a granule changed"
touch -d '2020-01-01' "$source/a(b)/${granules[0]}"
write
[ "$(wc -l <"$source/!process-modis.jobs")" -eq 1 ] ||
    fail "the second list holds $(wc -l <"$source/!process-modis.jobs") lines"
write --overwrite
[ "$(wc -l <"$source/!process-modis.jobs")" -eq 8 ] || fail "--overwrite does not list all 8"

echo "parallel end to end: $failures failed"
[ "$failures" -eq 0 ]
