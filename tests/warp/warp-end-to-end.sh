#!/usr/bin/env bash
# quarvel-warp on tiles made by make-modis-tile, case by case (output CRS, pixel size, with
# and without -te): every output pixel is checked by arithmetic (check-gdal-output: the input
# pixel that holds its centre, by the MODIS sinusoidal formulas, whose column or row the tile
# encodes), and each output is compared with the one Debian's gdalwarp writes with the
# options of the GDAL engine: size, geotransform, CRS, data type, nodata and metadata the
# same, no fewer pixels right by arithmetic, and the pixels that differ counted.
#
#   warp-end-to-end.sh QUARVEL_WARP MAKE_MODIS_TILE CHECK_GDAL_OUTPUT COMPARE_GEOTIFFS WORK_DIR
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
mod09="$work/MOD09Q1.A2009001.h19v04.005.2009010000000.hdf"
mod13="$work/MOD13Q1.A2009001.h19v04.005.2009018000000.hdf"
"$make_tile" --output "$mod09" --kind mod09q1 --h 19 --v 4 --size "$size"
"$make_tile" --output "$mod13" --kind mod13q1 --h 19 --v 4 --size "$size"

albers="+proj=aea +lat_1=38 +lat_2=46 +lat_0=0 +lon_0=24 +x_0=0 +y_0=0 +datum=WGS84 +units=m"
sinusoidal="+proj=sinu +lon_0=0 +x_0=0 +y_0=0 +R=6370997 +units=m"
# NAME|T_SRS|XRES YRES|-te EDGES or nothing|-et|least share of the output checked
cases=(
    "geographic-window|EPSG:4326|0.02 0.02|22 41 25 45|0.001|0.999"
    "geographic-tile|EPSG:4326|0.02 0.02||0.001|0.6"
    "geographic-exact|EPSG:4326|0.02 0.02|22 41 25 45|0|0.999"
    "albers-window|$albers|1000 1000|-170000 4540000 90000 4990000|0.001|0.5"
    "albers-tile|$albers|2000 2000||0.001|0.6"
    "sinusoidal-window|$sinusoidal|1000 1000|1700000 4500000 2100000 4900000|0.001|0.99"
    "sinusoidal-tile|$sinusoidal|463.3127165 463.3127165||0.001|0.9"
)
# FIELD|what its values encode
layers=("sur_refl_b01|column" "sur_refl_b02|row" "sur_refl_qc_250m|column")

# share of pixels right by arithmetic in TIF: "share S off-edge D checked/pixels C"
arithmetic() { # TIF column|row
    "$check" "$1" "$2" "$size" 19,4 |
        awk '{ printf "%s %s %.5f", $6, $10, ($8 > 0 ? $2 / $8 : 0) }'
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name srs resolution extent error cover <<<"$entry"
    dir="$work/$name"
    mkdir -p "$dir"
    options=(-r near -et "$error" -t_srs "$srs" -tr $resolution)
    [ -n "$extent" ] && options+=(-te $extent)
    arguments=()
    for layer in "${layers[@]}"; do
        arguments+=("${layer%|*}=$dir/${layer%|*}.tif")
    done
    "$warp" -q "${options[@]}" "$mod09" "${arguments[@]}" || {
        fail "$name: quarvel-warp failed"
        continue
    }
    for layer in "${layers[@]}"; do
        field=${layer%|*} what=${layer#*|}
        ours="$dir/$field.tif" theirs="$dir/$field.gdalwarp.tif"
        gdalwarp -q -overwrite -of GTiff "${options[@]}" \
            "HDF4_EOS:EOS_GRID:\"$mod09\":MOD_Grid_250m_Surface_Reflectance:$field" "$theirs"
        read -r share edge cover_ <<<"$(arithmetic "$ours" "$what")"
        read -r theirs_share _ _ <<<"$(arithmetic "$theirs" "$what")"
        agreement=$("$compare" "$ours" "$theirs" 2>"$dir/$field.differs") ||
            fail "$name $field: not gdalwarp's GeoTIFF: $(tr '\n' ' ' <"$dir/$field.differs")"
        echo "$name $field: share $share (gdalwarp $theirs_share) off-edge $edge covered $cover_; $agreement"
        # Where -et 0.001 moves a pixel, it lies within two thousandths of an input pixel's
        # edge; with -et 0 only a centre on an edge (within rounding) may differ.
        limit=0.002
        [ "$error" = 0 ] && limit=0.000001
        awk -v s="$share" -v t="$theirs_share" -v e="$edge" -v l="$limit" -v c="$cover_" \
            -v cover="$cover" 'BEGIN { exit !(s >= t && s >= 0.99 && e <= l && c >= cover) }' ||
            fail "$name $field: share $share (gdalwarp $theirs_share), off-edge $edge, covered $cover_"
    done
done

# An output wholly beside the granule: no input pixels, every output pixel 0, as gdalwarp's.
dir="$work/beside"
mkdir -p "$dir"
options=(-r near -et 0.001 -t_srs EPSG:4326 -tr 0.02 0.02 -te 100 41 103 45)
"$warp" -q "${options[@]}" "$mod09" "sur_refl_b02=$dir/b02.tif" || fail "beside: quarvel-warp failed"
gdalwarp -q -overwrite -of GTiff "${options[@]}" \
    "HDF4_EOS:EOS_GRID:\"$mod09\":MOD_Grid_250m_Surface_Reflectance:sur_refl_b02" \
    "$dir/b02.gdalwarp.tif"
agreement=$("$compare" "$dir/b02.tif" "$dir/b02.gdalwarp.tif" 2>&1) ||
    fail "beside: not gdalwarp's GeoTIFF: $agreement"
[ "$agreement" = "pixels 30000 equal 30000" ] || fail "beside: $agreement"

# A cloud-optimised output (-of COG), as gdalwarp -of COG writes it with the engine's creation
# options: the same pixels and grid, laid out as a COG with overviews.
dir="$work/cog"
mkdir -p "$dir"
options=(-r near -et 0.001 -t_srs EPSG:4326 -tr 0.002 0.002 -te 22 41 25 45)
creation=(-of COG -co COMPRESS=DEFLATE -co PREDICTOR=2)
"$warp" -q "${options[@]}" "${creation[@]}" "$mod09" "sur_refl_b01=$dir/b01.tif" ||
    fail "cog: quarvel-warp failed"
gdalwarp -q -overwrite "${creation[@]}" "${options[@]}" \
    "HDF4_EOS:EOS_GRID:\"$mod09\":MOD_Grid_250m_Surface_Reflectance:sur_refl_b01" \
    "$dir/b01.gdalwarp.tif"
agreement=$("$compare" "$dir/b01.tif" "$dir/b01.gdalwarp.tif" 2>&1) ||
    fail "cog: not gdalwarp's COG: $agreement"
echo "cog: $agreement"
gdalinfo "$dir/b01.tif" | grep -q "LAYOUT=COG" || fail "cog: not laid out as a COG"
gdalinfo "$dir/b01.tif" | grep -q "COMPRESSION=DEFLATE" || fail "cog: not DEFLATE-compressed"
gdalinfo "$dir/b01.tif" | grep -q "Overviews:" || fail "cog: no overviews"
ls "$dir" | grep -q part && fail "cog: temporary files left: $(ls "$dir")"

# MOD13Q1's types: int16, uint16 (VI Quality) and int8 (pixel reliability, a signed Byte in
# GDAL 3.6), all layers of one grid in one run, named by field and by GRID:FIELD.
dir="$work/mod13q1"
mkdir -p "$dir"
grid=MODIS_Grid_16DAY_250m_500m_VI
options=(-r near -et 0.001 -t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 25 45)
"$warp" -q "${options[@]}" "$mod13" "250m 16 days NDVI=$dir/ndvi.tif" \
    "$grid:250m 16 days VI Quality=$dir/quality.tif" \
    "250m 16 days pixel reliability=$dir/reliability.tif" || fail "mod13q1: quarvel-warp failed"
for layer in "250m 16 days NDVI|ndvi|column" "250m 16 days VI Quality|quality|column" \
    "250m 16 days pixel reliability|reliability|row"; do
    IFS='|' read -r field file what <<<"$layer"
    gdalwarp -q -overwrite -of GTiff "${options[@]}" \
        "HDF4_EOS:EOS_GRID:\"$mod13\":$grid:$field" "$dir/$file.gdalwarp.tif"
    agreement=$("$compare" "$dir/$file.tif" "$dir/$file.gdalwarp.tif" 2>"$dir/$file.differs") ||
        fail "mod13q1 $field: not gdalwarp's GeoTIFF: $(tr '\n' ' ' <"$dir/$file.differs")"
    echo "mod13q1 $field: $agreement"
    # int8 keeps the row modulo 128 (the tile's rows 960..1199), so only the int16 ones are
    # checked by arithmetic; all must equal gdalwarp's.
    read -r _ pixels _ equal <<<"$agreement"
    [ "${pixels:-0}" -gt 0 ] && [ "$pixels" = "$equal" ] ||
        fail "mod13q1 $field: $equal of $pixels pixels equal to gdalwarp's"
done
read -r share _ _ <<<"$(arithmetic "$dir/ndvi.tif" column)"
awk -v s="$share" 'BEGIN { exit !(s >= 0.999) }' || fail "mod13q1 NDVI: share $share"

# Several granules in one run, "+" before each: two of tile h19v04 with one of h20v04 between
# (another grid, so another map), over a window across both tiles. Each output is checked
# against its own tile by arithmetic and against gdalwarp's.
dir="$work/season"
mkdir -p "$dir"
second="$dir/MOD09Q1.A2009009.h19v04.005.2009018000000.hdf"
east="$dir/MOD09Q1.A2009001.h20v04.005.2009010000000.hdf"
cp "$mod09" "$second"
"$make_tile" --output "$east" --kind mod09q1 --h 20 --v 4 --size "$size"
options=(-r near -et 0.001 -t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 32 45)
"$warp" -q "${options[@]}" "$mod09" "sur_refl_b01=$dir/1.tif" "sur_refl_b02=$dir/2.tif" \
    + "$east" "sur_refl_b02=$dir/east.tif" + "$second" "sur_refl_b01=$dir/second.tif" ||
    fail "season: quarvel-warp failed"
for entry in "1|$mod09|sur_refl_b01|column|19,4" "2|$mod09|sur_refl_b02|row|19,4" \
    "east|$east|sur_refl_b02|row|20,4" "second|$second|sur_refl_b01|column|19,4"; do
    IFS='|' read -r file granule field what hv <<<"$entry"
    gdalwarp -q -overwrite -of GTiff "${options[@]}" \
        "HDF4_EOS:EOS_GRID:\"$granule\":MOD_Grid_250m_Surface_Reflectance:$field" \
        "$dir/$file.gdalwarp.tif"
    agreement=$("$compare" "$dir/$file.tif" "$dir/$file.gdalwarp.tif" 2>"$dir/$file.differs") ||
        fail "season $file: not gdalwarp's GeoTIFF: $(tr '\n' ' ' <"$dir/$file.differs")"
    read -r _ pixels _ equal <<<"$agreement"
    [ "${pixels:-0}" -gt 0 ] && [ "$pixels" = "$equal" ] ||
        fail "season $file: $equal of $pixels pixels equal to gdalwarp's"
    line=$("$check" "$dir/$file.tif" "$what" "$size" "$hv")
    read -r _ checked _ right _ _ _ _ _ edge <<<"$line"
    echo "season $file ($hv $what): $line; $agreement"
    awk -v c="$checked" -v r="$right" -v e="$edge" \
        'BEGIN { exit !(c > 10000 && r / c >= 0.99 && e <= 0.002) }' ||
        fail "season $file: $line"
done

verdict "quarvel-warp end to end"
