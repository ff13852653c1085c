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

# shellcheck source=../EndToEndCases.sh
source "$(dirname "$0")/../EndToEndCases.sh"
command -v parallel >/dev/null || install_packages parallel
if ! command -v parallel >/dev/null; then
    echo "PARALLEL TESTS SKIPPED: GNU parallel is not installed and cannot be"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-parallel-XXXXXX")
trap 'rm -rf "$work"' EXIT
install_standin_mrt "$resample" "$mrtmosaic"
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

begin "parallel -j 4 < job list"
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

begin "a second list after a granule changed"
touch -d '2020-01-01' "$source/a(b)/${granules[0]}"
write
[ "$(wc -l <"$source/!process-modis.jobs")" -eq 1 ] ||
    fail "the second list holds $(wc -l <"$source/!process-modis.jobs") lines"
write --overwrite
[ "$(wc -l <"$source/!process-modis.jobs")" -eq 8 ] || fail "--overwrite does not list all 8"

echo "parallel end to end: $failures failed"
[ "$failures" -eq 0 ]
