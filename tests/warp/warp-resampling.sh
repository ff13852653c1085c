#!/usr/bin/env bash
# quarvel-warp's -r bilinear and cubic, and what its outputs say of their layer and granule.
#
# Resampling is checked by arithmetic (check-gdal-output's row-bilinear/-cubic modes) on MOD13Q1's
# pixel reliability, whose values are the row modulo 128: bilinear and cubic give the row
# itself where the kernel's taps lie between two jumps (as nearest neighbour does), and a
# value only the kernel's own taps give beside a jump from 127 to 0. An output finer than the
# input must also be gdalwarp's, pixel for pixel; a coarser one must still take two (four)
# taps, where gdalwarp widens its kernel.
#
#   warp-resampling.sh QUARVEL_WARP MAKE_MODIS_TILE CHECK_GDAL_OUTPUT COMPARE_GEOTIFFS WORK_DIR
set -euo pipefail
warp=$1
make_tile=$2
check=$3
compare=$4
work=$5

# shellcheck source=warp-checks.sh
. "$(dirname "$0")/warp-checks.sh"
skip_without_gdalwarp
size=240
fresh_folder "$work"
mod13="$work/MOD13Q1.A2009049.h19v04.005.2009066000000.hdf"
"$make_tile" --output "$mod13" --kind mod13q1 --h 19 --v 4 --size "$size" --attributes
grid=MODIS_Grid_16DAY_250m_500m_VI
field="250m 16 days pixel reliability"

# NAME|-r|pixel size|-te|least share right by arithmetic|gdalwarp's pixels too (yes/no)
cases=(
    "bilinear-finer|bilinear|0.02|22 41 25 45|1|yes"
    "cubic-finer|cubic|0.02|22 41 25 45|1|yes"
    "bilinear-coarser|bilinear|0.2|22 41 25 45|1|no"
    "cubic-coarser|cubic|0.2|22 41 25 45|1|no"
    # Across the tile's west edge: the kernel leaves out the taps beyond it, as gdalwarp does.
    "bilinear-edge|bilinear|0.02|10 41 25 45|1|yes"
    "cubic-edge|cubic|0.02|10 41 25 45|1|yes"
    # Nearest neighbour fails the check beside each jump: the check tells the kernels apart.
    "near-is-not-bilinear|near|0.02|22 41 25 45|0|yes"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name method resolution extent least same <<<"$entry"
    options=(-r "$method" -et 0.001 -t_srs EPSG:4326 -tr "$resolution" "$resolution" -te $extent)
    ours="$work/$name.tif" theirs="$work/$name.gdalwarp.tif"
    "$warp" -q "${options[@]}" "$mod13" "$field=$ours" || {
        fail "$name: quarvel-warp failed"
        continue
    }
    kernel=$method
    [ "$method" = near ] && kernel=bilinear
    line=$("$check" "$ours" "row-$kernel-int8" "$size" 19,4)
    read -r _ checked _ right _ _ _ _ _ _ <<<"$line"
    echo "$name: $line"
    if [ "$least" = 1 ]; then
        [ "$checked" -gt 200 ] && [ "$right" = "$checked" ] ||
            fail "$name: $right of $checked pixels right by arithmetic"
    else
        [ "$right" -lt "$checked" ] || fail "$name: nearest neighbour passed as $kernel"
    fi
    [ "$same" = yes ] || continue
    gdalwarp -q -overwrite -of GTiff "${options[@]}" \
        "HDF4_EOS:EOS_GRID:\"$mod13\":$grid:$field" "$theirs"
    agreement=$("$compare" "$ours" "$theirs" 2>"$work/$name.differs") ||
        fail "$name: not gdalwarp's GeoTIFF: $(tr '\n' ' ' <"$work/$name.differs")"
    read -r _ pixels _ equal <<<"$agreement"
    [ "${pixels:-0}" -gt 0 ] && [ "$pixels" = "$equal" ] ||
        fail "$name: $equal of $pixels pixels equal to gdalwarp's"
done

# The layer's attributes as the band's scale, offset (MODIS's value is scale_factor times the
# stored value less add_offset: GDAL's offset is -scale_factor * add_offset), unit and
# description; the granule's date and tile as the dataset's items. An output named with "="
# is split from its layer after the layer's name.
"$warp" -q -t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 25 45 "$mod13" \
    "$field=$work/a=b.tif" || fail "metadata: quarvel-warp failed"
info=$(gdalinfo "$work/a=b.tif" 2>&1) || fail "metadata: no output a=b.tif"
for expected in "ACQUISITION_DATE=2009-02-18" "TILE=h19v04" \
    "Description = $field of the fixture" "Unit Type: fixture units" \
    "Offset: -5e-05,   Scale:0.0001"; do
    grep -qF -- "$expected" <<<"$info" || fail "metadata: no \"$expected\" in: $info"
done

# A layer of a product whose files' scale_factor goes the other way: MOD13's NDVI carries
# scale_factor 10000 and means NDVI = stored / 10000, so GDAL's scale is 0.0001, never 10000.
c6="$work/MOD13Q1.A2009049.h19v04.006.2015140090806.hdf"
"$make_tile" --output "$c6" --kind mod13q1-c6 --h 19 --v 4 --size "$size"
[ "$(gdalinfo "HDF4_EOS:EOS_GRID:\"$c6\":$grid:250m 16 days NDVI" | grep -c 'scale_factor=10000')" -ge 1 ] ||
    fail "metadata: the C6 fixture does not carry scale_factor 10000"
"$warp" -q -t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 25 45 "$c6" \
    "250m 16 days NDVI=$work/ndvi.tif" || fail "metadata: quarvel-warp failed on the C6 NDVI"
info=$(gdalinfo "$work/ndvi.tif" 2>&1) || fail "metadata: no output ndvi.tif"
grep -qF -- "Offset: 0,   Scale:0.0001" <<<"$info" || fail "metadata: the C6 NDVI's scale is not 0.0001: $info"

# The date and tile from names of every shape: leap days, the year's last day, capitals, none.
# NAME|the items expected, blank-separated ("-" for none)
names=(
    "MOD13Q1.A2008060.h19v04.005.hdf|ACQUISITION_DATE=2008-02-29 TILE=h19v04"
    "MOD13Q1.A2009060.h19v04.005.hdf|ACQUISITION_DATE=2009-03-01 TILE=h19v04"
    "MOD13Q1.A2008366.H19V04.HDF|ACQUISITION_DATE=2008-12-31 TILE=h19v04"
    "MOD13Q1.A2009366.h19v04.hdf|TILE=h19v04"
    "tile.hdf|-"
)
for entry in "${names[@]}"; do
    IFS='|' read -r name items <<<"$entry"
    cp "$mod13" "$work/$name"
    "$warp" -q -t_srs EPSG:4326 -tr 0.2 0.2 "$work/$name" "$field=$work/named.tif" ||
        fail "$name: quarvel-warp failed"
    got=$(gdalinfo "$work/named.tif" | { grep -E '^  (ACQUISITION_DATE|TILE)=' || true; } | tr -d ' ' |
        tr '\n' ' ' | sed 's/ $//')
    [ "${got:--}" = "$items" ] || fail "$name: items \"$got\", not \"$items\""
done

verdict "quarvel-warp resampling and metadata"
