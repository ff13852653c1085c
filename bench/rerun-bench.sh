#!/usr/bin/env bash
# A run over its own earlier files against a fresh run, side by side: per repetition one run
# into a tree from which the files a run writes were removed (a fresh run) and one over the
# files the run before left, alternating which goes first; the tree's file system is synced
# before each, untimed, so that neither pays for writing out the other's files. Both keep the
# granule cache, so neither reads a granule. Prints the medians and their ratio.
#   bench/rerun-bench.sh QUARVEL_BATCH QUARVEL_BENCH [FOLDERS] [GRANULES] [REPS]
set -euo pipefail
batch=$1 bench=$2 folders=${3:-100} granules=${4:-300} reps=${5:-9}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-rerun-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
"$bench" --make-tree "$tree" "$folders" "$granules" >/dev/null

run_ms() {
    sync -f "$tree"
    local start end
    start=$(date +%s%N)
    "$batch" --source "$tree" --mrt /opt/mrt/bin --product MOD13Q1 >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
fresh_ms() {
    find "$tree" -type f ! -name '*.hdf' ! -path '*/.quarvel/*' -delete
    run_ms
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_ms >/dev/null # the granule cache, and the files the first "over" run finds
declare -a fresh over
for i in $(seq "$reps"); do
    if ((i % 2)); then
        fresh+=("$(fresh_ms)")
        over+=("$(run_ms)")
    else
        over+=("$(run_ms)")
        fresh+=("$(fresh_ms)")
    fi
done
f=$(median "${fresh[@]}") o=$(median "${over[@]}")
files=$((1 + folders * (1 + granules)))
printf '%s folders x %s granules, %s files, median of %s\n' "$folders" "$granules" "$files" "$reps"
printf 'fresh run          %6d ms\n' "$f"
printf 'over its own files %6d ms\n' "$o"
printf 'ratio              %6.2f\n' "$(echo "$o / $f" | bc -l)"
