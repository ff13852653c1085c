#!/usr/bin/env bash
# Submits what quarvel-batch --script slurm writes to a real one-node SLURM cluster started
# here from Debian's packages, with the stand-ins as MRT, and checks what is on disk after.
# Without slurm-wlm and munge (and no way to install them) it says so and passes.
#
# usage: SlurmEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC [MAKE_MODIS_TILE]
# With the tile writer (built where HDF-EOS is), also the GDAL engine's jobs on real tiles:
# quarvel-warp and the quality step as SLURM tasks.
set -u

batch=$1
resample=$2
mrtmosaic=$3
make_tile=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../EndToEndCases.sh
source "$here/../EndToEndCases.sh"
if ! { command -v slurmctld >/dev/null && command -v slurmd >/dev/null &&
    command -v munged >/dev/null; } && ! install_packages slurm-wlm munge ||
    [ "$(id -u)" -ne 0 ]; then
    echo "SLURM TESTS SKIPPED: slurm-wlm and munge are not installed and cannot be (needs root and apt)"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-slurm-XXXXXX")
# shellcheck source=OneNodeCluster.sh
source "$here/OneNodeCluster.sh"
trap 'cluster_stop; rm -rf "$work"' EXIT

if ! cluster_start "$work/cluster" 1001; then
    echo "FAIL: the one-node cluster did not come up; its logs:"
    tail -n 20 "$work"/cluster/log/*.log
    exit 1
fi

install_standin_mrt "$resample" "$mrtmosaic"
export STANDIN_BAND_COUNT=3

granules=("MOD09Q1.A2009001.h20v02.005.hdf" "MOD09Q1.A2009001.h21v02.005.HDF")
upper_base() {
    local name
    name=$(printf '%s' "$1" | tr '[:lower:]' '[:upper:]')
    printf '%s' "${name//.HDF/}"
}
make_tree() { # SOURCE FOLDER...
    local source=$1 f g
    shift
    for f in "$@"; do
        mkdir -p "$source/$f"
        for g in "${granules[@]}"; do : >"$source/$f/$g"; done
    done
}
write() { # SOURCE ARGS...: quarvel-batch --script slurm over SOURCE
    local source=$1
    shift
    "$batch" --source "$source" --mrt "$mrt" --script slurm --product MOD09Q1 --bands "1 0 1" \
        --slurm-time 0:10:00 "$@" >"$work/batch.out" 2>&1 ||
        fail "quarvel-batch failed: $(cat "$work/batch.out")"
}
submitted_ids=
submit() { # SOURCE: runs !submit.sh, waits until the queue is empty
    local source=$1
    if ! "$source/!submit.sh" >"$work/submit.out" 2>&1; then
        fail "!submit.sh failed: $(cat "$work/submit.out")"
        return
    fi
    submitted_ids=$(sed -n 's/^array \([0-9]*\):.*/\1/p; s/^cleanup \([0-9]*\)$/\1/p' "$work/submit.out")
    local i
    for i in $(seq 1 1500); do
        [ -z "$(squeue -h 2>/dev/null)" ] && return
        sleep 0.2
    done
    fail "the jobs did not finish in 300 s: $(squeue -h | head -5)"
}
cleanup_id() { sed -n 's/^cleanup \([0-9]*\)$/\1/p' "$work/submit.out"; }
job_field() { # ID FIELD: a field of scontrol show job, first task when an array
    scontrol show job -o "$1" 2>/dev/null | head -1 | tr ' ' '\n' | sed -n "s/^$2=//p"
}
# Every task of the arrays ended before the cleanup started (seconds, as SLURM keeps them).
expect_cleanup_last() {
    local cleanup start latest=0 id end
    cleanup=$(cleanup_id)
    [ "$(job_field "$cleanup" JobState)" = COMPLETED ] ||
        { fail "the cleanup job is $(job_field "$cleanup" JobState)"; return; }
    start=$(date -d "$(job_field "$cleanup" StartTime)" +%s)
    for id in $(sed -n 's/^array \([0-9]*\):.*/\1/p' "$work/submit.out"); do
        while read -r end; do
            end=$(date -d "$end" +%s)
            [ "$end" -gt "$latest" ] && latest=$end
        done < <(scontrol show job -o "$id" | tr ' ' '\n' | sed -n 's/^EndTime=//p')
    done
    [ "$start" -ge "$latest" ] || fail "the cleanup started at $start, before a task ended at $latest"
}

folders=("week 02" "a(b)" "it's")

# Per-granule: every output, the parameter files removed by the cleanup, a record per job.
begin "per-granule, awkward folder names"
source="$work/per granule"
make_tree "$source" "${folders[@]}"
write "$source" --slurm-max-running 2
submit "$source"
for f in "${folders[@]}"; do
    for g in "${granules[@]}"; do
        base=$(upper_base "$g")
        expect_file "$source/$f/${base}_res.sur_refl_b01.tif"
        expect_file "$source/$f/${base}_res.sur_refl_b03.tif"
        expect_no_file "$source/$f/${base}_res.sur_refl_b02.tif"
        expect_no_file "$source/$f/$base.prm"
    done
done
[ "$(ls "$source/.quarvel/"*.done 2>/dev/null | wc -l)" -eq 6 ] || fail "not 6 records"
expect_cleanup_last
grep -q '^6 jobs: 6 done, 0 failed, 0 not run$' <("$batch" --status --source "$source" \
    --mrt "$mrt" --product MOD09Q1 --bands "1 0 1") || fail "--status does not count 6 done"
end

# Mosaic: one job per band and folder. "a(b)" is left out: MRT cannot write its mosaic's
# output name (brackets end an OUTPUT_FILENAME line).
begin "mosaic, awkward folder names"
source="$work/mosaic run"
mosaic_folders=("week 02" "it's")
make_tree "$source" "${mosaic_folders[@]}"
write "$source" --mosaic
submit "$source"
for f in "${mosaic_folders[@]}"; do
    for b in 1 3; do
        out="${f}_mos_b${b}_res.sur_refl_b0$b.tif"
        expect_file "$source/$f/${out// /_}"
        expect_no_file "$source/$f/${f}_mos_b$b.hdf"
        expect_no_file "$source/$f/mosaic_b$b.prm"
    done
    expect_no_file "$source/$f/files.prm"
done
expect_file "$source/!process-modis-mosaics.jobs"
expect_cleanup_last
end

# One task fails: its granule is away while it runs. The cleanup never runs, --status names
# the job, and once the granule is back a second submission runs that job alone.
begin "one failed task, then a second submission"
source="$work/failing"
make_tree "$source" "${folders[@]}"
write "$source"
away="$source/it's/${granules[1]}"
mv "$away" "$work/away.hdf"
submit "$source"
mv "$work/away.hdf" "$away"
state=$(job_field "$(cleanup_id)" JobState)
[ "$state" = COMPLETED ] && fail "the cleanup ran after a failed task"
expect_file "$source/week 02/$(upper_base "${granules[0]}").prm"
"$batch" --status --source "$source" --mrt "$mrt" --product MOD09Q1 --bands "1 0 1" >"$work/status.out"
grep -q '^6 jobs: 5 done, 1 failed, 0 not run$' "$work/status.out" ||
    fail "--status: $(cat "$work/status.out")"
grep -q "^failed: it's: ${granules[1]} (log " "$work/status.out" ||
    fail "--status does not name the failed job: $(cat "$work/status.out")"
write "$source"
[ "$(wc -l <"$source/!process-modis.jobs")" -eq 1 ] ||
    fail "the second job list holds $(wc -l <"$source/!process-modis.jobs") lines, not 1"
grep -q "${granules[1]}" "$source/!process-modis.jobs" || fail "the second list lacks the failed job"
submit "$source"
grep -q '^array [0-9]*: jobs 1 to 1$' "$work/submit.out" || fail "not one task: $(cat "$work/submit.out")"
base=$(upper_base "${granules[1]}")
expect_file "$source/it's/${base}_res.sur_refl_b01.tif"
expect_no_file "$source/it's/$base.prm"
expect_cleanup_last
grep -q '^6 jobs: 6 done, 0 failed, 0 not run$' <("$batch" --status --source "$source" \
    --mrt "$mrt" --product MOD09Q1 --bands "1 0 1") || fail "--status after the second submission"
end

# The GDAL engine on real tiles: each task runs quarvel-warp (beside quarvel-batch) and the
# quality step, whose QA layer is warped for it alone and removed after it.
begin "GDAL engine with the quality step"
if [ -z "$make_tile" ] || [ ! -x "$(dirname "$batch")/quarvel-warp" ] ||
    [ ! -x "$(dirname "$batch")/quarvel-quality" ]; then
    echo "(no tile writer or no quarvel-warp here: GDAL case left out)"
else
    source="$work/gdal run"
    mkdir -p "$source/week 02"
    for h in 20 21; do
        "$make_tile" --output "$source/week 02/MOD13Q1.A2009001.h${h}v03.006.2015140090806.hdf" \
            --kind mod13q1-c6 --h "$h" --v 3 >/dev/null || fail "the tile writer failed"
    done
    gdal_args=(--source "$source" --engine gdal --product MOD13Q1 --layers "250m 16 days NDVI"
        --quality good --projection geographic --pixel-size 0.01)
    "$batch" "${gdal_args[@]}" --script slurm --slurm-time 0:10:00 >"$work/batch.out" 2>&1 ||
        fail "quarvel-batch failed: $(cat "$work/batch.out")"
    grep -q quarvel-warp "$source/!process-modis.jobs" || fail "the job list runs no quarvel-warp"
    submit "$source"
    for h in 20 21; do
        base="MOD13Q1.A2009001.H${h}V03.006.2015140090806"
        out="$source/week 02/${base}_res.250m_16_days_NDVI.tif"
        expect_file "$out"
        gdalinfo "$out" >/dev/null 2>&1 || fail "GDAL cannot read $out"
        expect_no_file "$source/week 02/${base}_res.250m_16_days_VI_Quality.tif"
    done
    expect_cleanup_last
    grep -q '^2 jobs: 2 done, 0 failed, 0 not run$' <("$batch" --status "${gdal_args[@]}") ||
        fail "--status does not count 2 done: $("$batch" --status "${gdal_args[@]}" 2>&1)"
fi
end

# More jobs than MaxArraySize: 2,500 granules in 25 folders become arrays of 1001, 1001, 498.
begin "2500 jobs, MaxArraySize 1001"
source="$work/large"
for i in $(seq -w 1 25); do
    mkdir -p "$source/d$i"
    for j in $(seq -w 1 100); do : >"$source/d$i/MOD09Q1.A2009$j.h00v00.005.hdf"; done
done
write "$source"
submit "$source"
[ "$(grep -c '^array ' "$work/submit.out")" -eq 3 ] || fail "not three arrays: $(cat "$work/submit.out")"
grep -q '^array [0-9]*: jobs 2003 to 2500$' "$work/submit.out" || fail "the last array: $(cat "$work/submit.out")"
[ "$(find "$source" -name '*_res.sur_refl_b01.tif' | wc -l)" -eq 2500 ] || fail "not 2500 outputs"
[ "$(ls "$source/.quarvel/" | grep -c '\.done$')" -eq 2500 ] || fail "not 2500 records"
[ "$(find "$source" -name '*.prm' ! -name files.prm | wc -l)" -eq 0 ] || fail "parameter files left"
expect_cleanup_last
end

echo "slurm end to end: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
