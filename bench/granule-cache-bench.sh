#!/usr/bin/env bash
# Generation on 1,000 real-format MOD13Q1 granules against the same run on 1,000 empty files of
# the same names, side by side: the first run (no granule cache in .quarvel/) and the second
# (the cache of the first). Prints the median of REPS alternated runs of each and the ratios.
#   bench/granule-cache-bench.sh QUARVEL_BATCH MAKE_MODIS_TILE [REPS] [TILE_SIZE]
set -euo pipefail
batch=$1 make_tile=$2 reps=${3:-5} size=${4:-240}
work=$(mktemp -d /tmp/quarvel-cache-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$make_tile" --output "$work/tile.hdf" --kind mod13q1 --h 20 --v 3 --size "$size" >/dev/null
for tree in real empty; do
    for f in 2009-001 2009-017; do
        mkdir -p "$work/$tree/$f"
        for i in $(seq 1000 1499); do
            name="MOD13Q1.A2009001.h20v03.005.2009018$i.hdf"
            if [ "$tree" = real ]; then
                # Hard links: 1,000 names of one real HDF-EOS tile, each read in full.
                ln "$work/tile.hdf" "$work/$tree/$f/$name"
            else
                : >"$work/$tree/$f/$name"
            fi
        done
    done
done
mkdir -p "$work/mrt"

# Milliseconds of one run on TREE.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$batch" --source "$work/$1" --mrt "$work/mrt" --product MOD13Q1 \
        --bands "1 1 0 0 0 0 0 0 0 0 0 0" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -a real1 empty1 real2 empty2
for _ in $(seq "$reps"); do
    for tree in real empty; do
        rm -f "$work/$tree/.quarvel/granules.cache"
        first=$(run_ms "$tree")
        second=$(run_ms "$tree")
        if [ "$tree" = real ]; then real1+=("$first") real2+=("$second"); else empty1+=("$first") empty2+=("$second"); fi
    done
done
r1=$(median "${real1[@]}") e1=$(median "${empty1[@]}")
r2=$(median "${real2[@]}") e2=$(median "${empty2[@]}")
printf 'run     real ms  empty ms  ratio\n'
printf 'first  %8d  %8d  %5.2f\n' "$r1" "$e1" "$(echo "$r1 / $e1" | bc -l)"
printf 'second %8d  %8d  %5.2f\n' "$r2" "$e2" "$(echo "$r2 / $e2" | bc -l)"
