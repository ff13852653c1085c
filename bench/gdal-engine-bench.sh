#!/usr/bin/env bash
# Time per granule of GDAL's own warper as an engine: quarvel-batch --engine gdalwarp (the
# engine as it ran before quarvel-warp, one gdalwarp a layer) writes the sh script for a
# folder of MODIS-like tiles of SIZE x SIZE pixels, and the script runs Debian's gdalwarp on
# each; the time of the whole script, divided by the granules, is reported for the options
# the engine passes and for the same with gdalwarp's multithreading on (-multi -wo
# NUM_THREADS=ALL_CPUS); with EXACT=1 also for every pixel's source found exactly (-et 0).
#
#   gdal-engine-bench.sh QUARVEL_BATCH MAKE_MODIS_TILE [SIZE] [GRANULES] [RUNS]
set -euo pipefail
batch=$1
make_tile=$2
size=${3:-4800}
granules=${4:-3}
runs=${5:-3}

command -v gdalwarp >/dev/null || {
    echo "GDAL ENGINE BENCHMARK SKIPPED: no gdalwarp (apt-get install gdal-bin)" >&2
    exit 0
}
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-gdal-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/week01"
for ((g = 0; g < granules; g++)); do
    "$make_tile" --output "$scratch/src/week01/MOD09Q1.A2009001.h$((19 + g))v04.005.2009010000000.hdf" \
        --kind mod09q1 --h $((19 + g)) --v 4 --size "$size"
done

# NAME OPTIONS...: the script for one projection, as quarvel-batch writes it.
write_script() {
    "$batch" --source "$scratch/src" --engine gdalwarp --script sh --bands "1 1 1" "$@" >/dev/null
}

# Seconds per granule of the script, the best of RUNS runs, after SED is applied to it.
per_granule() {
    local edit=$1 best="" t
    sed -e "$edit" "$scratch/src/!process-modis.sh" >"$scratch/src/bench.sh"
    for ((r = 0; r < runs; r++)); do
        t=$(cd "$scratch/src" && /usr/bin/time -f %e -o "$scratch/time.txt" sh ./bench.sh >/dev/null 2>&1 &&
            cat "$scratch/time.txt")
        best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    awk -v t="$best" -v g="$granules" 'BEGIN { printf "%.2f", t / g }'
}

printf '%-36s %11s %11s %11s\n' "output (3 layers a granule)" "as written" "-multi" \
    "$([ "${EXACT:-0}" = 1 ] && echo "-et 0")"
row() {
    local name=$1
    shift
    write_script "$@"
    printf '%-36s %10ss %10ss' "$name" "$(per_granule 's/^x$//')" \
        "$(per_granule 's/^gdalwarp /gdalwarp -multi -wo NUM_THREADS=ALL_CPUS /')"
    [ "${EXACT:-0}" = 1 ] && printf ' %10ss' "$(per_granule 's/ -et 0.001 / -et 0 /')"
    echo
}
row "geographic 0.002, whole tile" --projection geographic --pixel-size 0.002
row "albers 250 m, whole tile" --projection albers --pixel-size 250
row "sinusoidal 250 m, whole tile" --projection sinusoidal --pixel-size 250
row "albers 250 m, window 41-45N 22-25E" --projection albers --pixel-size 250 \
    --north 45 --west 22 --south 41 --east 25
