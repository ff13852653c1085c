#!/usr/bin/env bash
# The quality step's cost beside the warp it follows, per granule at P = 1: one MOD09A1-like
# tile (SIZE pixels a side) warped to geographic as the GDAL engine does (one gdalwarp per
# layer: b01, b02, b03, sur_refl_qc_500m, sur_refl_state_500m), then quarvel-quality masking
# the three bands (good), making them physical and writing NDVI and EVI. Each runs RUNS times
# in turn; the medians and their ratio are reported, and quarvel-quality's peak memory
# (/usr/bin/time -v).
#
#   bench/quality-bench.sh QUARVEL_QUALITY MAKE_MODIS_TILE [RUNS] [SIZE]
set -euo pipefail
quality=$1
make_tile=$2
runs=${3:-5}
size=${4:-2400}

command -v gdalwarp >/dev/null || {
    echo "QUALITY BENCHMARK SKIPPED: no gdalwarp (apt-get install gdal-bin)" >&2
    exit 0
}
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-quality-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
granule=MOD09A1.A2009001.h20v04.006.hdf
"$make_tile" --output "$granule" --kind mod09a1 --h 20 --v 4 --size "$size"
grid=MOD_Grid_500m_Surface_Reflectance
layers=(sur_refl_b01 sur_refl_b02 sur_refl_b03 sur_refl_qc_500m sur_refl_state_500m)

warp() {
    for layer in "${layers[@]}"; do
        gdalwarp -q -overwrite -of GTiff -r near -et 0.001 -t_srs EPSG:4326 -tr 0.005 0.005 \
            "HDF4_EOS:EOS_GRID:\"$granule\":$grid:$layer" "$layer.tif"
    done
}
step() {
    "$quality" --product MOD09A1 --quality good --physical --index ndvi NDVI.tif \
        --index evi EVI.tif --layer sur_refl_b01 sur_refl_b01.tif --layer sur_refl_b02 \
        sur_refl_b02.tif --input sur_refl_b03 sur_refl_b03.tif --input sur_refl_qc_500m \
        sur_refl_qc_500m.tif --input sur_refl_state_500m sur_refl_state_500m.tif
}
seconds() { # COMMAND: the wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

warps=()
steps=()
for ((i = 0; i < runs; i++)); do
    warps+=("$(seconds warp)")
    steps+=("$(seconds step)")
done
w=$(printf '%s\n' "${warps[@]}" | median)
s=$(printf '%s\n' "${steps[@]}" | median)
echo "tile ${size}x${size}, output $(gdalinfo sur_refl_b01.tif | sed -n 's/^Size is //p')"
echo "warp of 5 layers: $w s; quality step: $s s; step/warp: $(echo "scale=3; $s / $w" | bc)"
warp
/usr/bin/time -v "$quality" --product MOD09A1 --quality good --physical --index ndvi NDVI.tif \
    --index evi EVI.tif --layer sur_refl_b01 sur_refl_b01.tif --layer sur_refl_b02 \
    sur_refl_b02.tif --input sur_refl_b03 sur_refl_b03.tif --input sur_refl_qc_500m \
    sur_refl_qc_500m.tif --input sur_refl_state_500m sur_refl_state_500m.tif 2>&1 |
    sed -n 's/^\tMaximum resident set size (kbytes): /quality step peak memory (KiB): /p'
