#!/usr/bin/env bash
# Checks scripts/example, the end of scripts/run on a machine without a display: without MRT it
# reprojects the bundled example with GDAL and describes each GeoTIFF it made, with a PNG
# quick look beside; with MRT's resample in $MRT_HOME/bin it runs MRT instead (the stand-ins
# here). Neither path may warn.
#   check-example.sh EXAMPLE QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -uo pipefail
example="$1"
program="$2"
# shellcheck source=checking.sh
source "$(dirname "${BASH_SOURCE[0]}")/checking.sh"

if command -v gdalwarp >/dev/null 2>&1; then
    env -u MRT_HOME "$example" "$program" "$work/gdal" >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "GDAL: exited with $rc: $(cat "$work/out")"
    grep -q "with GDAL" "$work/out" || fail "GDAL: not said which engine: $(head -1 "$work/out")"
    grep -q -i "warning" "$work/out" && fail "GDAL: warns: $(grep -i warning "$work/out")"
    # One mosaic of NDVI per folder, 5000 m pixels in the default Albers projection.
    for folder in 2009-001 2009-017; do
        line="  $folder/${folder}_mos_b1_res.250m_16_days_NDVI.tif: "
        grep -q -F "$line" "$work/out" || fail "GDAL: no line for $folder: $(cat "$work/out")"
        grep -F "$line" "$work/out" | grep -q -E ": [0-9]+ x [0-9]+ pixels, Albers Equal Area \(WGS 84\), pixel size 5000 x 5000 metres$" ||
            fail "GDAL: $folder described as: $(grep -F "$line" "$work/out")"
        png="$work/gdal/quick-look/${folder}_mos_b1_res.250m_16_days_NDVI.png"
        grep -q -F "  $png" "$work/out" || fail "GDAL: $png not named"
        [ "$(head -c 4 "$png" 2>/dev/null | od -An -c | tr -d ' ')" = "211PNG" ] || fail "GDAL: $png is no PNG"
    done
    [ "$(grep -c "_NDVI.tif: " "$work/out")" -eq 2 ] || fail "GDAL: other GeoTIFFs described"
    [ -z "$(find "$work/gdal" -name '*.aux.xml')" ] || fail "GDAL: left .aux.xml files"
    [ "$(wc -l <"$work/out")" -lt 20 ] || fail "GDAL: $(wc -l <"$work/out") lines"
else
    echo "GDAL CASE SKIPPED: no gdalwarp"
fi

mkdir -p "$work/mrt/bin" "$work/mrt/data"
touch "$work/mrt/data/datum.txt" "$work/mrt/data/spheroid.txt"
cp "$3" "$work/mrt/bin/resample"
cp "$4" "$work/mrt/bin/mrtmosaic"
MRT_HOME="$work/mrt" STANDIN_LOG="$work/standin.log" "$example" "$program" "$work/run" \
    >"$work/out" 2>&1
grep -q -F "with MRT in $work/mrt/bin/" "$work/out" || fail "MRT: not run with MRT: $(cat "$work/out")"
grep -q -i "warning" "$work/out" && fail "MRT: warns: $(grep -i warning "$work/out")"
[ "$(grep -c '^resample' "$work/standin.log" 2>/dev/null)" -eq 2 ] ||
    fail "MRT: resample not run once per folder: $(cat "$work/standin.log" 2>/dev/null)"

[ "$failed" -eq 0 ] && echo "the example makes GeoTIFFs"
exit "$failed"
