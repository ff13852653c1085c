#!/usr/bin/env bash
# The runner against GNU parallel and xargs -P, on the same commands, with the stand-in MRT
# programs:
#   1. 400 per-granule jobs whose resample takes 200 ms, at P = 1, 2, 4, 8 and the CPU count:
#      quarvel-batch --run --jobs P against 400 x 0.2 s / P + 0.3 s and against parallel -j P;
#   2. jobs that return at once: jobs per second of the runner, parallel and xargs -P;
#   3. the peak resident memory of --run on a plan of 100 000 granules (/usr/bin/time -v).
#
# usage: runner-bench.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
# RUNNER_BENCH_PARTS picks any of "scaling", "overhead" and "memory" (default: all).
set -euo pipefail
batch=$1
resample=$2
mrtmosaic=$3
parts=" ${RUNNER_BENCH_PARTS:-scaling overhead memory} "
cpus=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-runner-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mrt="$work/mrt/bin"
mkdir -p "$mrt" "$work/mrt/data"
cp "$resample" "$mrt/resample"
cp "$mrtmosaic" "$mrt/mrtmosaic"
touch "$work/mrt/data/datum.txt" "$work/mrt/data/spheroid.txt"
export STANDIN_BAND_COUNT=1
unset STANDIN_LOG STANDIN_FAIL_INPUT STANDIN_DELAY_MS

# make_tree SOURCE FOLDERS GRANULES
make_tree() {
    local f g
    for ((f = 1; f <= $2; f++)); do
        local dir
        dir=$(printf '%s/%04d' "$1" "$f")
        mkdir -p "$dir"
        (cd "$dir" && for ((g = 1; g <= $3; g++)); do
            : >"$(printf 'MOD09Q1.A2009%03d.h%02dv%02d.005.hdf' $((g % 365 + 1)) $((g / 365)) $((g % 18)))"
        done)
    done
}

write_files() { "$batch" --source "$1" --mrt "$mrt" --product MOD09Q1 --bands 1 >/dev/null 2>&1; }

# The commands the script runs, one job a line, for parallel and xargs: each enters its folder
# and starts resample as the written script does.
commands_of() {
    awk -v src="$1" '
        /^cd / { folder = $2; gsub(/\047/, "", folder); sub(/^\.\.?\//, "", folder); next }
        /resample\047 -p/ { printf "cd \047%s/%s\047 && MRTDATADIR=\047%s\047 %s\n",
                                  src, folder, ENVIRON["DATA"], $0 }' "$1/!process-modis.sh"
}

seconds() { # COMMAND...: wall seconds of the command
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

export DATA="$work/mrt/data/"

if [[ "$parts" == *" scaling "* ]]; then
    src="$work/scaling"
    make_tree "$src" 1 400
    echo "400 jobs of 200 ms (stand-in resample with STANDIN_DELAY_MS=200), wall seconds"
    printf '%-4s %10s %10s %10s %10s %8s\n' P quarvel bound "within 5%" parallel "q/par"
    export STANDIN_DELAY_MS=200
    for p in 1 2 4 8 "$cpus"; do
        write_files "$src"
        commands_of "$src" >"$work/commands.txt"
        par=$(seconds parallel -j "$p" <"$work/commands.txt")
        q=$(seconds "$batch" --source "$src" --mrt "$mrt" --product MOD09Q1 --bands 1 --run \
            --jobs "$p" --overwrite --quiet)
        awk -v p="$p" -v q="$q" -v par="$par" 'BEGIN {
            bound = 400 * 0.2 / p + 0.3
            printf "%-4s %10.2f %10.2f %10s %10.2f %8.2f\n", p, q, bound,
                   (q <= bound * 1.05 ? "yes" : "NO"), par, q / par }'
    done
    unset STANDIN_DELAY_MS
fi

if [[ "$parts" == *" overhead "* ]]; then
    src="$work/overhead"
    jobs=3000
    make_tree "$src" 3 $((jobs / 3))
    echo
    echo "$jobs jobs that return at once (stand-in resample, no delay), P = $cpus"
    printf '%-22s %10s %12s\n' runner seconds "jobs/s"
    write_files "$src"
    commands_of "$src" >"$work/commands.txt"
    for tool in quarvel parallel xargs; do
        write_files "$src"
        case $tool in
        quarvel) s=$(seconds "$batch" --source "$src" --mrt "$mrt" --product MOD09Q1 --bands 1 \
                     --run --jobs "$cpus" --overwrite --quiet) ;;
        parallel) s=$(seconds parallel -j "$cpus" <"$work/commands.txt") ;;
        xargs) s=$(seconds xargs -d '\n' -P "$cpus" -n 1 sh -c <"$work/commands.txt") ;;
        esac
        awk -v t="$tool" -v s="$s" -v n="$jobs" 'BEGIN { printf "%-22s %10.2f %12.0f\n", t, s, n / s }'
    done
fi

if [[ "$parts" == *" memory "* ]]; then
    src="$work/memory"
    make_tree "$src" 100 1000
    echo
    echo "Peak resident memory of --run on 100 000 granules (100 folders x 1000), P = $cpus"
    /usr/bin/time -v -o "$work/time.txt" "$batch" --source "$src" --mrt "$mrt" \
        --product MOD09Q1 --bands 1 --run --quiet >"$work/out.txt" 2>&1 || true
    kib=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")
    wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    head -1 "$work/out.txt" | grep -q . && sed -n '/jobs:/p' "$work/out.txt"
    awk -v k="$kib" -v w="$wall" 'BEGIN { printf "peak %.1f MiB (limit 100 MiB: %s), wall %s\n",
                                          k / 1024, (k / 1024 <= 100 ? "within" : "OVER"), w }'
fi
