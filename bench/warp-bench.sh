#!/usr/bin/env bash
# Time per granule of the GDAL engine's ways of warping, side by side, at P = 1 (one granule
# at a time) and at P = all cores (P granules at once): quarvel-warp once per granule, as the
# engine's jobs now run it ("warp"), and once for all the granules ("all", granules after
# "+", P = 1 only); the gdalwarp engine (one gdalwarp process per layer, with the engine's
# options); GDAL's own warper over all the layers at once (gdalwarp of a VRT whose bands are
# the layers, HDF4_BLOCK_PIXELS set, P = 1 only); and a read-and-write floor (one
# gdal_translate per layer to GeoTIFF with the same creation options, no warping; and one
# per granule of a VRT of its layers, "floor 1"). GRANULES granules of one MOD13Q1-like tile
# (12 layers, as a season of one tile; at P > 1 the larger of GRANULES and P) of each SIZE
# pixels a side; geographic 0.02 degrees over a window and Albers 1 km over the same window;
# one layer and all twelve. The methods run in turn, RUNS times; each is reported as the
# median wall time per granule, then as ratios. Last, the peak memory of quarvel-warp on the
# largest tile with all twelve layers (/usr/bin/time -v).
#
#   bench/warp-bench.sh QUARVEL_WARP MAKE_MODIS_TILE [RUNS] [SIZES] [GRANULES] [PS]
#   e.g. bench/warp-bench.sh build-release/app/quarvel-warp \
#            build/tests/fixtures/make-modis-tile 3 "1200 4800" 4 "1 $(nproc)"
set -euo pipefail
warp=$1
make_tile=$2
runs=${3:-5}
sizes=${4:-1200 4800}
granules_asked=${5:-4}
ps=${6:-1 $(nproc)}

for program in gdalwarp gdal_translate gdalbuildvrt; do
    command -v "$program" >/dev/null || {
        echo "WARP BENCHMARK SKIPPED: no $program (apt-get install gdal-bin)" >&2
        exit 0
    }
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-warp-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

grid=MODIS_Grid_16DAY_250m_500m_VI
fields=("250m 16 days NDVI" "250m 16 days EVI" "250m 16 days VI Quality"
    "250m 16 days red reflectance" "250m 16 days NIR reflectance"
    "250m 16 days blue reflectance" "250m 16 days MIR reflectance"
    "250m 16 days view zenith angle" "250m 16 days sun zenith angle"
    "250m 16 days relative azimuth angle" "250m 16 days composite day of the year"
    "250m 16 days pixel reliability")
albers="+proj=aea +lat_1=38 +lat_2=46 +lat_0=0 +lon_0=24 +x_0=0 +y_0=0 +datum=WGS84 +units=m"
# NAME|-t_srs|-tr|-te: the window 41-45 N, 22-25 E (for Albers the box of its corners, as
# the GDAL engine computes it)
cases=(
    "geographic 0.02 window|EPSG:4326|0.02 0.02|22 41 25 45"
    "albers 1 km window|$albers|1000 1000|-169000 4539000 81000 5002000"
)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The ways of making the outputs of COUNT layers of every granule; each writes into $out.
layer_arguments() { # GRANULE-INDEX
    local i
    for ((i = 0; i < count; i++)); do
        printf '%s\0' "${fields[i]}=$out/$1.$i.tif"
    done
}
# Each method makes the outputs of granule G; those that take all granules at once run once.
ours() {
    local arguments
    mapfile -d '' arguments < <(layer_arguments "$1")
    "$warp" -q "${options[@]}" "${tiles[$1]}" "${arguments[@]}"
}
ours_all() {
    local g arguments all=()
    for ((g = 0; g < granules; g++)); do
        mapfile -d '' arguments < <(layer_arguments "$g")
        [ "$g" -gt 0 ] && all+=(+)
        all+=("${tiles[g]}" "${arguments[@]}")
    done
    "$warp" -q "${options[@]}" "${all[@]}"
}
engine() {
    local i
    for ((i = 0; i < count; i++)); do
        gdalwarp -q -overwrite -of GTiff "${options[@]}" \
            "HDF4_EOS:EOS_GRID:\"${tiles[$1]}\":$grid:${fields[i]}" "$out/$1.$i.tif"
    done
}
# G PROGRAM [OPTIONS...]: granule G's layers as the bands of one VRT, given to PROGRAM
# (gdalwarp: GDAL's warper over all layers at once; gdal_translate: the floor in one process).
all_as_one() {
    local g=$1 i layers=()
    shift
    for ((i = 0; i < count; i++)); do
        layers+=("HDF4_EOS:EOS_GRID:\"${tiles[g]}\":$grid:${fields[i]}")
    done
    gdalbuildvrt -q -separate "$out/$g.vrt" "${layers[@]}"
    # (A TIFF holds one data type: the floor's copy of mixed layers warns, harmlessly.)
    HDF4_BLOCK_PIXELS=1000000000 "$@" "$out/$g.vrt" "$out/$g.tif" 2>/dev/null
}
one_vrt() { all_as_one "$1" gdalwarp -q -overwrite -of GTiff "${options[@]}"; }
floor() {
    local i
    for ((i = 0; i < count; i++)); do
        gdal_translate -q -of GTiff "HDF4_EOS:EOS_GRID:\"${tiles[$1]}\":$grid:${fields[i]}" \
            "$out/$1.$i.tif"
    done
}
floor_one() { all_as_one "$1" gdal_translate -q -of GTiff; }
# METHOD: every granule, P at a time (ours_all once).
each_granule() {
    local g
    if [ "$1" = ours_all ]; then
        ours_all
        return
    fi
    for ((g = 0; g < granules; g++)); do
        while [ "$(jobs -rp | wc -l)" -ge "$p" ]; do
            wait -n
        done
        "$1" "$g" &
    done
    wait
}
echo "seconds per granule (wall time / granules), median of $runs runs; granules of one tile"
printf '%-24s %5s %3s %3s | %7s %7s %7s %7s %7s %7s | %8s %8s %8s %8s %8s\n' "output" "tile" \
    "lay" "P" "warp" "all" "engine" "one VRT" "floor" "floor 1" "w/engine" "w/floor" \
    "w/floor1" "a/engine" "VRT/eng"
for size in $sizes; do
    for p in $ps; do
        granules=$granules_asked
        [ "$p" -gt "$granules" ] && granules=$p
        methods=(ours engine floor floor_one)
        [ "$p" = 1 ] && methods=(ours ours_all engine one_vrt floor floor_one)
        tiles=()
        for ((g = 0; g < granules; g++)); do
            tiles+=("$scratch/MOD13Q1.A2009$(printf %03d $((1 + 8 * g))).h19v04.005.$size.hdf")
            [ -f "${tiles[g]}" ] ||
                "$make_tile" --output "${tiles[g]}" --kind mod13q1 --h 19 --v 4 --size "$size"
        done
        for entry in "${cases[@]}"; do
            IFS='|' read -r name srs resolution extent <<<"$entry"
            # shellcheck disable=SC2206 # the numbers split
            options=(-r near -et 0.001 -t_srs "$srs" -tr $resolution -te $extent)
            for count in 1 12; do
                for method in ours ours_all engine one_vrt floor floor_one; do
                    : >"$scratch/$method.times"
                done
                for ((r = 0; r < runs; r++)); do
                    for method in "${methods[@]}"; do
                        out="$scratch/out-$method"
                        rm -rf "$out"
                        mkdir -p "$out"
                        start=$(now)
                        each_granule "$method"
                        echo "($(now) - $start) / $granules" | bc -l >>"$scratch/$method.times"
                    done
                done
                for method in ours ours_all engine one_vrt floor floor_one; do
                    [ -s "$scratch/$method.times" ] || echo nan >"$scratch/$method.times"
                    declare "t_$method=$(median <"$scratch/$method.times")"
                done
                # shellcheck disable=SC2154 # declared above
                awk -v n="$name" -v s="$size" -v c="$count" -v p="$p" -v w="$t_ours" \
                    -v a="$t_ours_all" -v e="$t_engine" -v v="$t_one_vrt" -v f="$t_floor" \
                    -v o="$t_floor_one" 'BEGIN {
                    printf "%-24s %5s %3s %3s | %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f | %8.3f %8.2f %8.2f %8.3f %8.2f\n",
                           n, s, c, p, w, a, e, v, f, o, w / e, w / f, w / o, a / e, v / e }'
            done
        done
    done
done

# Peak memory of quarvel-warp: the largest tile, all twelve layers, each case.
if [ -x /usr/bin/time ]; then
    for entry in "${cases[@]}"; do
        IFS='|' read -r name srs resolution extent <<<"$entry"
        # shellcheck disable=SC2206
        options=(-r near -et 0.001 -t_srs "$srs" -tr $resolution -te $extent)
        count=12 out="$scratch/out-ours" granules=1
        mapfile -d '' arguments < <(layer_arguments 0)
        /usr/bin/time -v -o "$scratch/memory.txt" "$warp" -q "${options[@]}" "${tiles[0]}" \
            "${arguments[@]}"
        echo "peak memory of quarvel-warp, $name, tile $size, 12 layers:" \
            "$(awk -F': ' '/Maximum resident/ { printf "%.0f MB", $2 / 1024 }' "$scratch/memory.txt")"
    done
fi
