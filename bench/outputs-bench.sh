#!/usr/bin/env bash
# Time per granule and output size per granule of the GDAL engine's output formats and
# compressions, side by side: quarvel-batch --engine gdal writes the sh script for a folder of
# MOD13Q1-like tiles of SIZE x SIZE pixels (two layers selected), once per row, and the script
# runs Debian's gdalwarp; each row is the best of RUNS runs of the whole script divided by the
# granules, and the bytes of its GeoTIFFs divided by the granules. The first row is the
# uncompressed output the engine wrote before (--compress none).
#
#   outputs-bench.sh QUARVEL_BATCH MAKE_MODIS_TILE [SIZE] [GRANULES] [RUNS]
set -euo pipefail
batch=$1
make_tile=$2
size=${3:-4800}
granules=${4:-2}
runs=${5:-2}

command -v gdalwarp >/dev/null || {
    echo "OUTPUTS BENCHMARK SKIPPED: no gdalwarp (apt-get install gdal-bin)" >&2
    exit 0
}
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-outputs-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/week01"
for ((g = 0; g < granules; g++)); do
    "$make_tile" --output "$scratch/src/week01/MOD13Q1.A2009001.h$((19 + g))v04.005.2009018000000.hdf" \
        --kind mod13q1 --h $((19 + g)) --v 4 --size "$size"
done
granule_bytes=$(du -cb "$scratch"/src/week01/*.hdf | tail -n 1 | cut -f1)

printf '%-30s %12s %14s %8s\n' "output (NDVI and EVI)" "s a granule" "MB a granule" "ratio"
base=""
row() {
    local name=$1 best="" t bytes
    shift
    "$batch" --source "$scratch/src" --engine gdal --script sh --projection albers \
        --pixel-size 250 --layers "250m 16 days NDVI,250m 16 days EVI" "$@" >/dev/null
    for ((r = 0; r < runs; r++)); do
        rm -f "$scratch"/src/week01/*.tif
        t=$(cd "$scratch/src" && /usr/bin/time -f %e -o "$scratch/time.txt" sh ./'!process-modis.sh' \
            >/dev/null 2>&1 && cat "$scratch/time.txt")
        best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    bytes=$(du -cb "$scratch"/src/week01/*.tif | tail -n 1 | cut -f1)
    [ -n "$base" ] || base=$bytes
    printf '%-30s %11.2fs %14.1f %7.3f\n' "$name" "$(awk -v t="$best" -v g="$granules" 'BEGIN { print t / g }')" \
        "$(awk -v b="$bytes" -v g="$granules" 'BEGIN { print b / g / 1e6 }')" \
        "$(awk -v b="$bytes" -v a="$base" 'BEGIN { print b / a }')"
}
row "gtiff, none (before)" --compress none
row "gtiff, deflate (default)"
row "gtiff, lzw" --compress lzw
row "gtiff, zstd" --compress zstd
row "cog, deflate" --format cog
row "cog, zstd" --format cog --compress zstd
echo "(the granules: $(awk -v b="$granule_bytes" -v g="$granules" 'BEGIN { printf "%.2f", b / g / 1e6 }') MB each)"
