#!/usr/bin/env bash
# The GDAL engine for real: tiles made by make-modis-tile, the sh script written by
# quarvel-batch --engine gdal, run with Debian's gdalwarp and gdalbuildvrt, and every output
# pixel checked by arithmetic (check-gdal-output): at least 99.9 % must hold the column or
# row of the input pixel that holds their centre, every other one must lie on an edge of its
# input pixel, and the pixels checked must cover the output nearly whole.
#
#   gdal-engine-end-to-end.sh QUARVEL_BATCH MAKE_MODIS_TILE CHECK_GDAL_OUTPUT WORK_DIR
set -euo pipefail
batch=$1
make_tile=$2
check=$3
work=$4

for program in gdalwarp gdalbuildvrt; do
    if ! command -v "$program" >/dev/null; then
        echo "GDAL ENGINE TESTS SKIPPED: $program not found (apt-get install gdal-bin)"
        exit 0
    fi
done

size=240
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tile() { # FOLDER H V
    "$make_tile" --output "$1/MOD09Q1.A2009001.h$(printf %02d "$2")v$(printf %02d "$3").005.2009010000000.hdf" \
        --kind mod09q1 --h "$2" --v "$3" --size "$size"
}

# check TIF column|row MIN_COVER TILES...: the share of equal pixels, and of pixels checked.
check_output() {
    local tif=$1 what=$2 cover=$3
    shift 3
    [ -f "$tif" ] || {
        fail "no output $tif"
        return
    }
    local line
    line=$("$check" "$tif" "$what" "$size" "$@")
    echo "$(basename "$tif") ($what): $line"
    read -r _ checked _ equal _ share _ pixels _ off <<<"$line"
    # A pixel may differ only where its centre lies on an edge of an input pixel: within the
    # two thousandths of a pixel that gdalwarp's interpolation (-et 0.001) may move it.
    awk -v c="$checked" -v e="$equal" -v p="$pixels" -v cover="$cover" -v off="$off" \
        'BEGIN { exit !(c > 0 && e / c >= 0.999 && c / p >= cover && off <= 0.002) }' ||
        fail "$(basename "$tif") $what: $equal of $checked checked pixels equal ($pixels in all), one $off pixels off an edge"
}

# Writes the tiles and the script, then runs the jobs: with the script by default, with
# quarvel-batch --run when RUNNER=1 (GDAL's programs then found on PATH, as no --gdal is given).
run_case() { # NAME "H,V ..." QUARVEL-BATCH-OPTIONS...
    local name=$1 hv
    src="$work/$name/src"
    rm -rf "$work/$name"
    mkdir -p "$src/week01"
    for hv in $2; do
        tile "$src/week01" "${hv%,*}" "${hv#*,}"
    done
    shift 2
    local run=()
    [ "${RUNNER:-0}" = 1 ] && run=(--run --quiet)
    "$batch" --source "$src" --engine gdal --script sh --bands "1 1 0" "${run[@]}" "$@" \
        >"$work/$name/batch.out" 2>&1 || {
        cat "$work/$name/batch.out" >&2
        fail "$name: quarvel-batch failed"
        return 1
    }
    [ "${RUNNER:-0}" = 1 ] && return 0
    (cd "$src" && sh ./!process-modis*.sh >"$work/$name/script.out" 2>&1) || {
        tail -n 20 "$work/$name/script.out" >&2
        fail "$name: the script failed"
    }
}

rm -rf "$work"
mkdir -p "$work"

# One tile, geographic output at 0.02 degrees over a window inside it.
geographic=(--projection geographic --pixel-size 0.02 --north 45 --west 22 --south 41 --east 25)
run_case geographic "19,4" "${geographic[@]}" || true
out="$src/week01/MOD09Q1.A2009001.H19V04.005.2009010000000_res"
check_output "$out.sur_refl_b01.tif" column 0.999 19,4
check_output "$out.sur_refl_b02.tif" row 0.999 19,4

# The same through the runner.
RUNNER=1 run_case geographic-runner "19,4" "${geographic[@]}" || true
out="$src/week01/MOD09Q1.A2009001.H19V04.005.2009010000000_res"
check_output "$out.sur_refl_b01.tif" column 0.999 19,4
check_output "$out.sur_refl_b02.tif" row 0.999 19,4

# --status after the run finds every job done: the plan it makes names the same quarvel-warp.
status=$("$batch" --source "$src" --engine gdal --script sh --bands "1 1 0" "${geographic[@]}" \
    --status 2>&1) || fail "geographic-runner: --status failed: $status"
grep -q "1 job: 1 done, 0 failed, 0 not run" <<<"$status" ||
    fail "geographic-runner: --status says: $status"

# The same window in Albers: the output grid is the box of its four projected corners.
albers=(--projection albers --pixel-size 1000 --central-meridian 24 --standard-parallel-1 38
        --standard-parallel-2 46 --false-easting 0 --north 45 --west 22 --south 41 --east 25)
run_case albers "19,4" "${albers[@]}" || true
out="$src/week01/MOD09Q1.A2009001.H19V04.005.2009010000000_res"
check_output "$out.sur_refl_b01.tif" column 0.99 19,4
check_output "$out.sur_refl_b02.tif" row 0.99 19,4
grep -q -- "-te " "$src/!process-modis.sh" || fail "albers: the script passes no -te"

# The same window in UTM (its zone 34 from the window's centre), in Lambert azimuthal on MRT's
# sphere and in polar stereographic: every pixel is still the input pixel the formulas give.
declare -A projected=(
    [utm]="--projection utm"
    [laea]="--projection laea --central-meridian 24 --latitude-of-origin 43 --false-northing 1000"
    [polar]="--projection polar-stereographic --central-meridian 24 --latitude-of-true-scale 60"
)
for name in utm laea polar; do
    # shellcheck disable=SC2086
    run_case "$name" "19,4" ${projected[$name]} --pixel-size 1000 --north 45 --west 22 \
        --south 41 --east 25 || true
    out="$src/week01/MOD09Q1.A2009001.H19V04.005.2009010000000_res"
    check_output "$out.sur_refl_b01.tif" column 0.99 19,4
    check_output "$out.sur_refl_b02.tif" row 0.99 19,4
done
grep -q -- "+proj=utm +zone=34 +datum=WGS84" "$work/utm/src/!process-modis.sh" ||
    fail "utm: the script does not name zone 34"

# The resampling chosen reaches gdalwarp.
run_case bilinear "19,4" "${geographic[@]}" --resampling bilinear || true
grep -q -- "-r bilinear" "$src/!process-modis.sh" || fail "bilinear: no -r bilinear"

# Two neighbouring tiles mosaicked, over a window across their common edge: no seam.
mosaic=(--mosaic --projection geographic --pixel-size 0.02 --north 45 --west 25 --south 41
        --east 30)
run_case mosaic "19,4 20,4" "${mosaic[@]}" || true
check_output "$src/week01/week01_mos_b1_res.sur_refl_b01.tif" column 0.999 19,4 20,4
check_output "$src/week01/week01_mos_b2_res.sur_refl_b02.tif" row 0.999 19,4 20,4
left=$(cd "$src/week01" && ls | grep -E '\.(vrt|txt|prm)$' || true)
[ -z "$left" ] || fail "mosaic: intermediates left behind: $left"

# A folder and a granule whose names start with "-": gdalwarp is given "./-...", and the runner
# finds each output under its own name, in both modes.
src="$work/dash/src"
rm -rf "$work/dash"
mkdir -p "$src/-w1"
tile "$src/-w1" 19 4
mv "$src/-w1/MOD09Q1.A2009001.h19v04.005.2009010000000.hdf" "$src/-w1/-rf.hdf"
for mode in "" --mosaic; do
    # shellcheck disable=SC2086 # no mode is no argument
    "$batch" --source "$src" --engine gdal --script sh --bands "1 1 0" --run --quiet $mode \
        "${geographic[@]}" >"$work/dash/batch.out" 2>&1 ||
        fail "dash $mode: quarvel-batch failed: $(cat "$work/dash/batch.out")"
done
check_output "$src/-w1/-RF_res.sur_refl_b01.tif" column 0.999 19,4
check_output "$src/-w1/-w1_mos_b1_res.sur_refl_b01.tif" column 0.999 19,4

# Names holding "=": quarvel-warp is given GRID:FIELD=OUTPUT and splits it after the field,
# so an output named after a granule with "=" in its name is written under that name.
src="$work/equals/src"
rm -rf "$work/equals"
mkdir -p "$src/a=b"
tile "$src/a=b" 19 4
mv "$src/a=b/MOD09Q1.A2009001.h19v04.005.2009010000000.hdf" "$src/a=b/MOD09Q1.A2009001.h19v04.x=y.hdf"
"$batch" --source "$src" --engine gdal --script sh --bands "1 1 0" --run --quiet \
    "${geographic[@]}" >"$work/equals/batch.out" 2>&1 ||
    fail "equals: quarvel-batch failed: $(cat "$work/equals/batch.out")"
check_output "$src/a=b/MOD09Q1.A2009001.H19V04.X=Y_res.sur_refl_b01.tif" column 0.999 19,4
check_output "$src/a=b/MOD09Q1.A2009001.H19V04.X=Y_res.sur_refl_b02.tif" row 0.999 19,4

# A three-dimensional field: its slices are layers of their own ("<field>_<n>"), each warped by
# quarvel-warp from its band of the field; slice n (from 1) holds the column plus 10000 (n - 1).
src="$work/slices/src"
rm -rf "$work/slices"
mkdir -p "$src/week01"
"$make_tile" --output "$src/week01/MCD43A1.A2009001.h19v04.006.hdf" --kind 3d --h 19 --v 4 \
    --size "$size"
"$batch" --source "$src" --engine gdal --script sh --bands "0 1 1 1" --run --quiet \
    "${geographic[@]}" >"$work/slices/batch.out" 2>&1 ||
    fail "slices: quarvel-batch failed: $(cat "$work/slices/batch.out")"
out="$src/week01/MCD43A1.A2009001.H19V04.006_res"
check_output "$out.BRDF_Albedo_Parameters_Band1_2.tif" column+10000 0.999 19,4
check_output "$out.BRDF_Albedo_Parameters_Band1_3.tif" column+20000 0.999 19,4
# The quality field (uint8: the row modulo 256) of the same job, beside the slices.
[ -f "$out.BRDF_Albedo_Band_Mandatory_Quality_Band1.tif" ] || fail "slices: no quality output"

# GDAL's own warper, one gdalwarp a layer, writes the same outputs.
RUNNER=1 run_case gdalwarp "19,4" "${geographic[@]}" --engine gdalwarp || true
out="$src/week01/MOD09Q1.A2009001.H19V04.005.2009010000000_res"
check_output "$out.sur_refl_b01.tif" column 0.999 19,4
check_output "$out.sur_refl_b02.tif" row 0.999 19,4
# gdalwarp's progress lines in the job's log, where quarvel-warp lists the outputs.
grep -q "^Processing HDF4_EOS:EOS_GRID:" "$src/.quarvel/"*.log ||
    fail "gdalwarp: the job did not run gdalwarp"
grep -qx "MOD09Q1.A2009001.H19V04.005.2009010000000_res.sur_refl_b01.tif" \
    "$work/geographic-runner/src/.quarvel/"*.log ||
    fail "geographic-runner: the job did not run quarvel-warp"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "gdal engine end to end: passed"
