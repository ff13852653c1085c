#!/usr/bin/env bash
# The Windows quarvel-batch --run under Wine against the stand-in MRT programs (no cmd: the
# runner starts each program itself), on names holding blanks, & % ( ) , and ü.
#
#   runner-cases.sh BATCH_EXE STANDIN_BIN WORK_DIR CASE
#
# Wine must be warm (a persistent wineserver on WINEPREFIX); the CTest entries set the rest.
set -uo pipefail
export LC_ALL=C.UTF-8

batch_exe=$1
standin_bin=$2
work_root=$3
case_name=$4

work="$work_root/$case_name"
src="$work/Daten, Süd (2009) & 50%"
mrt="$work/MRT 4,1 (x86)/bin"
records="$work/standin.log"
export STANDIN_BAND_COUNT=3 STANDIN_LOG
unset STANDIN_FAIL_INPUT STANDIN_DELAY_MS

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
STANDIN_LOG=$(win "$records")


rm -rf "$work"
mkdir -p "$src" "$mrt" "$work/MRT 4,1 (x86)/data"
cp "$standin_bin/resample.exe" "$standin_bin/mrtmosaic.exe" "$mrt/"
touch "$work/MRT 4,1 (x86)/data/datum.txt" "$work/MRT 4,1 (x86)/data/spheroid.txt"


# quarvel ARGS...: runs the Windows quarvel-batch on the source folder; sets rc.
quarvel() {
    wine "$batch_exe" --source "$(win "$src")\\" --mrt "$(win "$mrt")\\" --product MOD09Q1 \
        --bands "1 0 1" "$@" >"$work/out.txt" 2>&1
    rc=$?
    tr -d '\r' <"$work/out.txt" >"$work/out.unix.txt"
    # Every run's lines, for the retry of a launch Wine failed (common.sh).
    cat "$work/out.unix.txt" >>"$work/launches.txt"
}

# Both selected layers of every granule of every folder, once.
expect_all_outputs() {
    local f g base
    for f in "${folders[@]}"; do
        for g in ${granules["k$f"]}; do
            base=$(upper_ascii "${g%.hdf}")
            for layer in sur_refl_b01 sur_refl_b03; do
                [ -f "$src/$f/${base}_res.$layer.tif" ] || fail "missing $f/${base}_res.$layer.tif"
            done
        done
    done
}

job_count() {
    local f n=0
    for f in "${folders[@]}"; do
        set -- ${granules["k$f"]}
        n=$((n + $#))
    done
    echo "$n"
}

awkward_folders() {
    folder 'week 02' MOD09Q1.A1.h20v02.hdf MOD09Q1.A1.h20v03.hdf
    folder 'a(b)' MOD09Q1.A2.h20v02.hdf
    folder 'x&y' MOD09Q1.A3.h20v02.hdf
    folder '50%off%' MOD09Q1.A4.h20v02.hdf
    folder 'Süd' MOD09Q1.A5.h20v02.hdf MOD09Q1.A6.h20v02.hdf
    folder 'plain' MOD09Q1.A7.h20v02.hdf MOD09Q1.A8.h20v02.hdf
}

case "$case_name" in
run-awkward-names)
    awkward_folders
    quarvel --run --jobs 4
    [ "$rc" = 0 ] || fail "exit $rc: $(cat "$work/out.unix.txt")"
    expect_all_outputs
    n=$(job_count)
    grep -q "^$n jobs: $n succeeded, 0 failed, 0 done before; " "$work/out.unix.txt" ||
        fail "summary: $(cat "$work/out.unix.txt")"
    [ "$(ls "$src/.quarvel" | grep -c '\.done$')" = "$n" ] || fail "not one record per job"
    for f in "${folders[@]}"; do
        ls "$src/$f" | grep '\.prm$' | grep -qv '^files\.prm$' && fail "cleanup did not run in $f"
    done
    [ ! -e "$src/!process-modis.bat" ] || fail "a script that cannot work was left"
    grep -q '^No script is left for running by hand: ' "$work/out.unix.txt" ||
        fail "the summary does not say the script went"
    [ "$(grep -c '^Finished' "$src/resample.log")" = "$n" ] || fail "resample.log lacks the job logs"
    # Each resample ran in its granule's folder, with MRTDATADIR set, logging to its job log.
    data="$(win "$work/MRT 4,1 (x86)/data")\\"
    # awk -v would read the backslashes as escapes; the environment keeps them.
    tr -d '\r' <"$records" | DATA="$data" SRC="$(win "$src")\\" awk -F'\t' '
        $1 != "resample" || $2 != 0 || index($3, ENVIRON["SRC"]) != 1 || $4 != ENVIRON["DATA"] ||
        $8 != "-g" || index($9, ENVIRON["SRC"] ".quarvel\\") != 1 { print; bad = 1 }
        END { exit bad }' || fail "a resample ran otherwise than planned"
    [ "$(wc -l <"$records")" = "$n" ] || fail "$(wc -l <"$records") programs ran for $n jobs"
    ;;
run-mosaic)
    folder 'week 02' MOD09Q1.A1.h20v02.hdf MOD09Q1.A1.h20v03.hdf
    folder 'x&y' MOD09Q1.A3.h20v02.hdf MOD09Q1.A3.h20v03.hdf
    folder 'Süd' MOD09Q1.A5.h20v02.hdf MOD09Q1.A5.h20v03.hdf
    quarvel --mosaic --run
    [ "$rc" = 0 ] || fail "exit $rc: $(cat "$work/out.unix.txt")"
    for f in "${folders[@]}"; do
        [ "$(ls "$src/$f" | grep -c -E '_mos_b1_res\.sur_refl_b01\.tif$|_mos_b3_res\.sur_refl_b03\.tif$')" = 2 ] ||
            fail "mosaic outputs of $f: $(ls "$src/$f")"
        ls "$src/$f" | grep -q -E '(_mos_b[0-9]+\.hdf|\.prm)$' && fail "intermediates left in $f"
    done
    grep -q '^6 jobs: 6 succeeded, 0 failed' "$work/out.unix.txt" || fail "$(cat "$work/out.unix.txt")"
    ;;
run-one-fails)
    awkward_folders
    STANDIN_FAIL_INPUT=A5.H20V02 quarvel --run --jobs 3
    [ "$rc" = 4 ] || fail "exit $rc, not 4"
    grep -q -F "  Süd MOD09Q1.A5.h20v02.hdf: resample exited with 18" "$work/out.unix.txt" ||
        fail "the failed job is not named: $(cat "$work/out.unix.txt")"
    grep -q -F "    | Error 18: cannot open input file" "$work/out.unix.txt" || fail "no log lines"
    [ -f "$src/Süd/MOD09Q1.A6.H20V02.prm" ] || fail "the failed folder's cleanup ran"
    ls "$src/plain" | grep '\.prm$' | grep -qv '^files\.prm$' && fail "plain was not cleaned up"
    quarvel --run
    [ "$rc" = 0 ] || fail "rerun exit $rc"
    n=$(job_count)
    grep -q "^$n jobs: 1 succeeded, 0 failed, $((n - 1)) done before" "$work/out.unix.txt" ||
        fail "rerun: $(cat "$work/out.unix.txt")"
    expect_all_outputs
    ;;
run-interrupted-resumed)
    awkward_folders
    STANDIN_DELAY_MS=1000 wine "$batch_exe" --source "$(win "$src")\\" --mrt "$(win "$mrt")\\" \
        --product MOD09Q1 --bands "1 0 1" --run --jobs 2 >"$work/out.txt" 2>&1 &
    wine_pid=$!
    for _ in $(seq 200); do
        [ "$(ls "$src/.quarvel" 2>/dev/null | grep -c '\.done$')" -ge 2 ] && break
        sleep 0.05
    done
    # Wine hands SIGINT to the program as the console's Ctrl-C.
    pid=$(ps -eo pid=,args= | grep -F "quarvel-batch.exe --source $(win "$src")" |
        grep -v -F grep | awk '{ print $1 }' | head -1)
    [ -n "$pid" ] && kill -INT "$pid"
    wait "$wine_pid"
    rc=$?
    [ "$rc" = 130 ] || fail "exit $rc, not 130: $(tr -d '\r' <"$work/out.txt")"
    done_before=$(ls "$src/.quarvel" | grep -c '\.done$')
    n=$(job_count)
    [ "$done_before" -lt "$n" ] || fail "the run was not interrupted in time"
    for f in "${folders[@]}"; do
        for g in ${granules["k$f"]}; do
            outputs=$(ls "$src/$f" | grep -c -F "$(upper_ascii "${g%.hdf}")_res.")
            [ "$outputs" = 0 ] || [ "$outputs" = 2 ] || fail "$f/$g left $outputs outputs"
        done
    done
    quarvel --run --jobs 2
    [ "$rc" = 0 ] || fail "resume exit $rc"
    grep -q "^$n jobs: $((n - done_before)) succeeded, 0 failed, $done_before done before" \
        "$work/out.unix.txt" || fail "resume: $(cat "$work/out.unix.txt")"
    expect_all_outputs
    # Every granule succeeded exactly once over both runs.
    for f in "${folders[@]}"; do
        for g in ${granules["k$f"]}; do
            count=$(tr -d '\r' <"$records" | awk -F'\t' -v g="$(upper_ascii "${g%.hdf}").prm" \
                '$1 == "resample" && $2 == 0 && index($7, g) { n++ } END { print n + 0 }')
            [ "$count" = 1 ] || fail "$f/$g succeeded $count times"
        done
    done
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

finish
