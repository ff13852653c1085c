#!/usr/bin/env bash
# quarvel-batch --run against the stand-in MRT programs on real folders: a full run in both
# modes, a run with one job told to fail and its rerun, a run interrupted and then resumed,
# a folder removed while the run goes on, and the usage errors of the running options.
#
# usage: RunEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u

batch=$1
resample=$2
mrtmosaic=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=../EndToEndCases.sh
source "$(dirname "$0")/../EndToEndCases.sh"
# Every case starts from an empty source folder and an empty record of the programs run.
begin_case() {
    begin "$1"
    rm -rf "$work/src" "$work/records.txt"
    mkdir -p "$work/src"
}

install_standin_mrt "$resample" "$mrtmosaic"

export STANDIN_BAND_COUNT=3 STANDIN_LOG="$work/records.txt"
unset STANDIN_FAIL_INPUT STANDIN_DELAY_MS
folders=("week 02" "a(b)" "Süd" "plain")
granules=(MOD09Q1.A2009001.h20v02.005.hdf MOD09Q1.A2009009.h20v02.005.hdf
          MOD09Q1.A2009017.h21v02.005.hdf)

make_tree() {
    for f in "$@"; do
        mkdir -p "$work/src/$f"
        for g in "${granules[@]}"; do : >"$work/src/$f/$g"; done
    done
}

upper_base() {
    local name
    name=$(printf '%s' "$1" | tr '[:lower:]' '[:upper:]')
    printf '%s' "${name%.HDF}"
}

quarvel() { "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 --bands "1 0 1" "$@"; }

# A granule's parameter files (files.prm, the mosaic list, stays in either mode).
parameter_files() { ls "$work/src/$1" | grep '\.prm$' | grep -v '^files\.prm$'; }

# expect_granule_outputs FOLDER GRANULE: both selected layers, once.
expect_granule_outputs() {
    local base
    base=$(upper_base "$2")
    for layer in sur_refl_b01 sur_refl_b03; do
        [ -f "$work/src/$1/${base}_res.$layer.tif" ] || fail "missing $1/${base}_res.$layer.tif"
    done
    [ ! -e "$work/src/$1/${base}_res.sur_refl_b02.tif" ] || fail "unselected layer in $1"
}

# Lines of the stand-ins' records: program, exit code, working folder, data folder, ...
successes_of() { grep -c -F "$1" "$work/records.txt" | tr -d ' '; }

# --- A full run, one job per granule ---
begin_case full-granule
make_tree "${folders[@]}"
quarvel --run --jobs 4 >"$work/out.txt" 2>"$work/err.txt"
code=$?
[ "$code" = 0 ] || fail "exit $code: $(cat "$work/err.txt")"
for f in "${folders[@]}"; do
    for g in "${granules[@]}"; do expect_granule_outputs "$f" "$g"; done
    parameter_files "$f" >/dev/null && fail "cleanup left parameter files in $f"
done
# The run removed the parameter files the script reads, and so the script: none is left to
# fail on every job, and the summary says so.
[ ! -e "$work/src/!process-modis.sh" ] || fail "a script that cannot work was left"
grep -q '^No script is left for running by hand: ' "$work/out.txt" || fail "the summary does not say the script went"
[ "$(ls "$work/src/.quarvel"/*.done | wc -l)" = 12 ] || fail "not one record per job"
[ "$(grep -c '^Finished' "$work/src/resample.log")" = 12 ] || fail "resample.log lacks job logs"
[ "$(grep -c -E '^\[[0-9]+/12\] .* ok [0-9.]+ s$' "$work/out.txt")" = 12 ] ||
    fail "not one line per job: $(cat "$work/out.txt")"
grep -q '^12 jobs: 12 succeeded, 0 failed, 0 done before; ' "$work/out.txt" || fail "summary"
# Each program ran in its granule's folder with MRTDATADIR as the script sets it.
awk -F'\t' -v data="$work/MRT tools/data/" -v src="$work/src/" '
    $1 != "resample" || $2 != 0 || index($3, src) != 1 || $4 != data { bad = 1 }
    END { exit bad }' "$work/records.txt" || fail "a resample ran elsewhere: $(head -3 "$work/records.txt")"
# The granules' logs went to the job logs; nothing was written to a folder's resample.log.
ls "$work/src"/*/resample.log >/dev/null 2>&1 && fail "a job logged into its folder"
# A second run finds every job done.
quarvel --run --quiet >"$work/out.txt" 2>&1 || fail "rerun exit $?"
grep -q '^12 jobs: 0 succeeded, 0 failed, 12 done before; ' "$work/out.txt" ||
    fail "rerun did not skip: $(cat "$work/out.txt")"
[ "$(wc -l <"$work/records.txt")" = 12 ] || fail "rerun started programs"
quarvel --run --quiet --overwrite >/dev/null 2>&1 || fail "overwrite exit $?"
[ "$(wc -l <"$work/records.txt")" = 24 ] || fail "--overwrite did not run every job"
end

# --- A full run in mosaic mode ---
begin_case full-mosaic
mosaic_folders=("week 02" "Süd" "plain")
make_tree "${mosaic_folders[@]}"
quarvel --mosaic --run --jobs 6 >"$work/out.txt" 2>"$work/err.txt"
code=$?
[ "$code" = 0 ] || fail "exit $code: $(cat "$work/out.txt" "$work/err.txt")"
for f in "${mosaic_folders[@]}"; do
    [ "$(ls "$work/src/$f" | grep -c -E '_mos_b1_res\.sur_refl_b01\.tif$|_mos_b3_res\.sur_refl_b03\.tif$')" = 2 ] ||
        fail "mosaic outputs of $f: $(ls "$work/src/$f")"
    ls "$work/src/$f" | grep -q -E '(_mos_b[0-9]+\.hdf|\.prm)$' && fail "intermediates left in $f"
done
[ ! -e "$work/src/!process-modis-mosaics.sh" ] || fail "a script that cannot work was left"
end

# --- Mosaic mode keeping what it made: the script still works after the run ---
begin_case mosaic-kept-script
make_tree "${mosaic_folders[@]}"
quarvel --mosaic --keep-intermediate --run --jobs 6 >"$work/out.txt" 2>"$work/err.txt"
code=$?
[ "$code" = 0 ] || fail "exit $code: $(cat "$work/out.txt" "$work/err.txt")"
grep -q '^No script is left' "$work/out.txt" && fail "the script was removed"
(cd "$work/src" && STANDIN_LOG="$work/by-hand.txt" sh './!process-modis-mosaics.sh') \
    >"$work/by-hand.out" 2>&1 || fail "the script failed after the run: $(cat "$work/by-hand.out")"
[ "$(grep -c $'^resample\t0\t' "$work/by-hand.txt")" = 6 ] || fail "the script did not resample every mosaic"
end

# --- One job fails ---
begin_case one-fails
make_tree "${folders[@]}"
STANDIN_FAIL_INPUT="week 02/${granules[1]}" quarvel --run --jobs 3 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 4 ] || fail "exit $code, not 4"
grep -q "^Failed:$" "$work/out.txt" || fail "no failures listed"
grep -q -F "  week 02 ${granules[1]}: resample exited with 18" "$work/out.txt" ||
    fail "the failed job is not named: $(cat "$work/out.txt")"
grep -q -F "    | Error 18: cannot open input file" "$work/out.txt" || fail "no log lines"
grep -q '^12 jobs: 11 succeeded, 1 failed' "$work/out.txt" || fail "counts"
[ -f "$work/src/week 02/$(upper_base "${granules[0]}").prm" ] ||
    fail "the failed folder's cleanup ran"
parameter_files plain >/dev/null && fail "another folder was not cleaned up"
quarvel --run >"$work/out.txt" 2>&1
code=$?
[ "$code" = 0 ] || fail "rerun exit $code"
grep -q '^12 jobs: 1 succeeded, 0 failed, 11 done before' "$work/out.txt" ||
    fail "the rerun did more than the failed job: $(cat "$work/out.txt")"
expect_granule_outputs "week 02" "${granules[1]}"
end

# --- Interrupted, then resumed ---
for signal in INT TERM HUP; do
    begin_case "interrupt-$signal-then-resume"
    make_tree "${folders[@]}"
    STANDIN_DELAY_MS=400 "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 \
        --bands "1 0 1" --run --jobs 3 >"$work/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [ "$(ls "$work/src/.quarvel" 2>/dev/null | grep -c '\.done$')" -ge 3 ] && break
        sleep 0.05
    done
    kill -"$signal" "$pid"
    wait "$pid"
    code=$?
    [ "$code" = 130 ] || fail "exit $code, not 130"
    grep -q '^Interrupted: ' "$work/out.txt" || fail "no word of the interrupt: $(cat "$work/out.txt")"
    # Each granule has either a record and both layers, or neither a record nor any output.
    for f in "${folders[@]}"; do
        for g in "${granules[@]}"; do
            base=$(upper_base "$g")
            outputs=$(ls "$work/src/$f" | grep -c -F "${base}_res.")
            [ "$outputs" = 0 ] || [ "$outputs" = 2 ] || fail "$f/$g left $outputs outputs"
        done
    done
    pgrep -f "$mrt/resample" >/dev/null && fail "a resample still runs"
    done_before=$(ls "$work/src/.quarvel" | grep -c '\.done$')
    [ "$done_before" -lt 12 ] || fail "the run was not interrupted in time"
    quarvel --run --jobs 3 >"$work/out.txt" 2>&1
    code=$?
    [ "$code" = 0 ] || fail "resume exit $code"
    grep -q "^12 jobs: $((12 - done_before)) succeeded, 0 failed, $done_before done before" \
        "$work/out.txt" || fail "resume: $(cat "$work/out.txt")"
    for f in "${folders[@]}"; do
        for g in "${granules[@]}"; do
            expect_granule_outputs "$f" "$g"
            n=$(awk -F'\t' -v g="$f/$g" '$1 == "resample" && $2 == 0 && index($0, g) { n++ }
                                         END { print n + 0 }' "$work/records.txt")
            [ "$n" = 1 ] || fail "$f/$g succeeded $n times"
        done
    done
    end
done

# --- A run started to outlive its terminal (nohup) goes on through a hang-up ---
begin_case nohup-outlives-a-hang-up
make_tree plain
STANDIN_DELAY_MS=400 nohup "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 \
    --bands "1 0 1" --run --jobs 3 >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 250); do
    [ "$(ls "$work/src/plain" | grep -c '_res\.sur_refl_b01\.tif$')" = 3 ] && break
    sleep 0.02
done
kill -HUP "$pid"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit $code: $(cat "$work/out.txt")"
for g in "${granules[@]}"; do expect_granule_outputs plain "$g"; done
end

# --- Interrupted among files under the outputs' names that the jobs did not make ---
begin_case interrupt-keeps-other-files
make_tree plain
for g in "${granules[@]}"; do
    base=$(upper_base "$g")
    printf 'mine' >"$work/src/plain/${base}_res.my notes.tif"
    printf 'backup' >"$work/src/plain/${base}_res.sur_refl_b01.backup.tif"
    # An earlier run's layer that this run does not select.
    printf 'earlier' >"$work/src/plain/${base}_res.sur_refl_b02.tif"
done
STANDIN_DELAY_MS=30000 "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 \
    --bands "1 0 1" --run --jobs 3 >"$work/out.txt" 2>&1 &
pid=$!
first_layers() { [ "$(ls "$work/src/plain" | grep -c '_res\.sur_refl_b01\.tif$')" = 3 ]; }
for _ in $(seq 250); do first_layers && break; sleep 0.02; done
first_layers || fail "the jobs did not begin: $(cat "$work/out.txt")"
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" = 130 ] || fail "exit $code, not 130"
for g in "${granules[@]}"; do
    base=$(upper_base "$g")
    [ ! -e "$work/src/plain/${base}_res.sur_refl_b01.tif" ] || fail "$base: the begun layer stayed"
    [ "$(cat "$work/src/plain/${base}_res.my notes.tif" 2>/dev/null)" = mine ] ||
        fail "$base: the user's file went"
    [ "$(cat "$work/src/plain/${base}_res.sur_refl_b01.backup.tif" 2>/dev/null)" = backup ] ||
        fail "$base: the backup went"
    [ "$(cat "$work/src/plain/${base}_res.sur_refl_b02.tif" 2>/dev/null)" = earlier ] ||
        fail "$base: the earlier run's layer went"
done
end

# --- Killed outright: no program of the run writes on, nor one its programs started ---
# count_running PATTERN: processes whose command line holds PATTERN, zombies left out.
count_running() {
    local n=0 p
    for p in $(pgrep -f -- "$1"); do
        case $(ps -o stat= -p "$p" 2>/dev/null) in '' | Z*) ;; *) n=$((n + 1)) ;; esac
    done
    echo "$n"
}
# wait_for COMMAND...: up to 5 s for COMMAND to succeed.
wait_for() {
    for _ in $(seq 250); do "$@" && return 0; sleep 0.02; done
    return 1
}
running_is() { [ "$(count_running "$mrt/resample")" = "$1" ]; }
lock_names_groups() { [ "$(grep -c '^job group ' "$work/src/.quarvel.lock" 2>/dev/null)" = "$1" ]; }
# run_and_kill MRT_FOLDER JOBS: a run of slow jobs, killed with SIGKILL once JOBS run and the
# lock names their groups.
run_and_kill() {
    STANDIN_DELAY_MS=30000 "$batch" --source "$work/src" --mrt "$1" --product MOD09Q1 \
        --bands "1 0 1" --run --jobs "$2" >"$work/out.txt" 2>&1 &
    local pid=$!
    wait_for running_is "$2" || fail "the jobs did not start: $(cat "$work/out.txt")"
    wait_for lock_names_groups "$2" ||
        fail "the lock does not name the jobs' groups: $(cat "$work/src/.quarvel.lock")"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}

begin_case killed-leaves-nothing-running
make_tree plain "week 02"
run_and_kill "$mrt" 3
sleep 0.5
running_is 0 || fail "kill -9 left $(count_running "$mrt/resample") resample running"
end

begin_case killed-then-run-again
make_tree plain "week 02"
# resample behind a shell, as a site's wrapper starts it: the shell is the job's program and
# the stand-in its child, in the job's group. Only the shell ends with the killed run.
wrapped="$work/wrapped MRT/bin"
mkdir -p "$wrapped" "$work/wrapped MRT/data"
touch "$work/wrapped MRT/data/datum.txt" "$work/wrapped MRT/data/spheroid.txt"
printf '#!/bin/sh\n"%s/resample" "$@"\n' "$mrt" >"$wrapped/resample"
printf '#!/bin/sh\nexec "%s/mrtmosaic" "$@"\n' "$mrt" >"$wrapped/mrtmosaic"
chmod +x "$wrapped/resample" "$wrapped/mrtmosaic"
run_and_kill "$wrapped" 2
sleep 0.3
left=$(pgrep -f -- "$mrt/resample" | tr '\n' ' ')
[ "$(count_running "$mrt/resample")" = 2 ] || fail "the killed run left no stand-in to stop"
"$batch" --source "$work/src" --mrt "$wrapped" --product MOD09Q1 --bands "1 0 1" --run \
    --jobs 2 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 0 ] || fail "the next run: exit $code: $(cat "$work/out.txt")"
for p in $left; do
    case $(ps -o stat= -p "$p" 2>/dev/null) in '' | Z*) ;; *) fail "process $p of the killed run still runs" ;; esac
done
grep -q '^6 jobs: 6 succeeded, 0 failed, 0 done before; ' "$work/out.txt" ||
    fail "the next run: $(cat "$work/out.txt")"
for f in plain "week 02"; do
    for g in "${granules[@]}"; do expect_granule_outputs "$f" "$g"; done
done
end

# --- A folder removed while the run goes on ---
begin_case folder-removed
make_tree first second
STANDIN_DELAY_MS=150 "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 \
    --bands "1 0 1" --run --jobs 1 >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 100); do
    ls "$work/src/.quarvel" 2>/dev/null | grep -q '\.done$' && break
    sleep 0.02
done
# Whichever folder the run began with stays; the other goes.
if ls "$work/src/first" | grep -q '_res\.'; then gone=second; kept=first; else gone=first; kept=second; fi
rm -rf "${work:?}/src/$gone"
wait "$pid"
code=$?
[ "$code" = 4 ] || fail "exit $code, not 4: $(cat "$work/out.txt")"
grep -q -F "the working folder $work/src/$gone is missing" "$work/out.txt" ||
    fail "the missing folder is not named: $(cat "$work/out.txt")"
for g in "${granules[@]}"; do expect_granule_outputs "$kept" "$g"; done
end

# --- The folder is held from the first file written to the last job's record ---
begin_case lock-held-throughout
make_tree plain "week 02"
if strace -f -o /dev/null true 2>/dev/null; then
    strace -f -qq -o "$work/trace.txt" -e trace=openat,unlink,unlinkat,rename,renameat,renameat2 \
        "$batch" --source "$work/src" --mrt "$mrt" --product MOD09Q1 --bands "1 0 1" \
        --run --jobs 2 >"$work/out.txt" 2>&1
    code=$?
    [ "$code" = 0 ] || fail "exit $code: $(cat "$work/out.txt")"
    trace=$work/trace.txt
    made=$(grep -n -F '.quarvel.lock", O_RDWR|O_CREAT|O_EXCL' "$trace" | grep -v ENOENT)
    gone=$(grep -n -E 'unlink(at)?\(.*\.quarvel\.lock"' "$trace")
    [ "$(printf '%s\n' "$made" | grep -c .)" = 1 ] || fail "the lock was taken more than once: $made"
    [ "$(printf '%s\n' "$gone" | grep -c .)" = 1 ] || fail "the lock was given back more than once: $gone"
    first_file=$(grep -n -F '.prm", O_' "$trace" | head -1 | cut -d: -f1)
    last_record=$(grep -n -E 'rename.*\.done"' "$trace" | tail -1 | cut -d: -f1)
    [ "${made%%:*}" -lt "$first_file" ] || fail "a parameter file was written before the lock"
    [ "$last_record" -lt "${gone%%:*}" ] || fail "the lock was given back before the last record"
else
    echo "strace cannot trace here: the lock's span is not checked"
fi
end

# --- What is refused before anything runs ---
begin_case usage-errors
make_tree plain
for jobs in 0 -1 x 2.5 ""; do
    quarvel --run --jobs "$jobs" >/dev/null 2>"$work/err.txt"
    code=$?
    [ "$code" = 2 ] || fail "--jobs '$jobs': exit $code"
    grep -q -F "quarvel-batch: --jobs takes a whole number from 1 to 100000, not \"$jobs\"" \
        "$work/err.txt" || fail "--jobs '$jobs': $(head -1 "$work/err.txt")"
done
quarvel --jobs 2 >/dev/null 2>"$work/err.txt"
[ $? = 2 ] && grep -q -F "quarvel-batch: --jobs goes with --run" "$work/err.txt" ||
    fail "--jobs without --run"
quarvel --run --job-timeout 0 >/dev/null 2>"$work/err.txt"
[ $? = 2 ] && grep -q -F -- "--job-timeout takes a number of seconds above 0, not \"0\"" \
    "$work/err.txt" || fail "--job-timeout 0"
"$batch" --source "$work/src" --mrt "$work/nowhere" --bands 1 --run >/dev/null 2>"$work/err.txt"
code=$?
[ "$code" = 1 ] || fail "missing MRT: exit $code"
grep -q -F "quarvel-batch: MRT's program $work/nowhere/resample is not there" "$work/err.txt" ||
    fail "missing MRT: $(cat "$work/err.txt")"
[ ! -e "$work/records.txt" ] || fail "a program ran without MRT"
end

# --- A job that hangs is stopped only when told ---
begin_case job-timeout
make_tree plain
STANDIN_DELAY_MS=5000 quarvel --run --job-timeout 0.5 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 4 ] || fail "exit $code"
[ "$(grep -c -E '^  plain .*: resample was stopped after 0.5 s \(--job-timeout\)$' \
    "$work/out.txt")" = 3 ] ||
    fail "$(cat "$work/out.txt")"
end

# --- Names MRT changes: blanks at the start of a name ---
# MRT trims them from a quoted input (which is reached through its folder where the path
# cannot be given) and strips them from an output's name: the jobs succeed, their outputs are
# found under the names MRT writes, and a second run finds them done.
begin_case blanks-at-the-start
mkdir -p "$work/src/c,d" "$work/src/  w1"
: >"$work/src/c,d/ lead.hdf"
: >"$work/src/  w1/ pad.hdf"
quarvel --run --jobs 2 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 0 ] || fail "exit $code: $(cat "$work/out.txt")"
for output in "c,d/LEAD_res" "  w1/PAD_res"; do
    for layer in sur_refl_b01 sur_refl_b03; do
        expect_file "$work/src/$output.$layer.tif"
    done
done
quarvel --run >"$work/out.txt" 2>&1
grep -q '^2 jobs: 0 succeeded, 0 failed, 2 done before' "$work/out.txt" ||
    fail "the outputs were not found again: $(cat "$work/out.txt")"
# In mosaic mode the folder's blanks go from its outputs' names too.
quarvel --run --mosaic >"$work/out.txt" 2>&1
code=$?
[ "$code" = 0 ] || fail "mosaic exit $code: $(cat "$work/out.txt")"
expect_file "$work/src/  w1/w1_mos_b1_res.sur_refl_b01.tif"
end

echo "run end-to-end: $passed passed, $failures failed"
[ "$failures" = 0 ]
