#!/usr/bin/env bash
# --stack for real: three dates of MOD13Q1-like tiles, listed out of date order, warped by
# Debian's gdalwarp through quarvel-batch --run, then stacked: each VRT opened by GDAL has a
# band per date in date order, described by its date, and band k's pixels are output k's.
#
#   stack-end-to-end.sh QUARVEL_BATCH MAKE_MODIS_TILE QUARVEL_STACK WORK_DIR
set -euo pipefail
batch=$1
make_tile=$2
stack_program=$(realpath "$3")
work=$4

command -v gdalwarp >/dev/null || {
    echo "STACK TESTS SKIPPED: gdalwarp not found (apt-get install gdal-bin)"
    exit 0
}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
rm -rf "$work"
days=(033 001 017) # made in this order: the listing is not the date order
for day in "${days[@]}"; do
    for h in 20 21; do
        mkdir -p "$work/src/w$day"
        "$make_tile" --output "$work/src/w$day/MOD13Q1.A2009$day.h${h}v03.005.2009018000000.hdf" \
            --kind mod13q1 --h "$h" --v 3 --size 240 >/dev/null
    done
done

# check VRT OUTPUT... : bands, descriptions in date order, and each band's checksum its output's.
check_stack() {
    local vrt=$1
    shift
    [ -f "$vrt" ] || {
        fail "no stack $vrt"
        return
    }
    local info dates k=1
    info=$(gdalinfo -checksum "$vrt")
    [ "$(grep -c '^Band ' <<<"$info")" = "$#" ] || fail "$vrt: not $# bands"
    dates=$(grep 'Description = ' <<<"$info" | sed 's/.*= //' | xargs)
    [ "$dates" = "2009-01-01 2009-01-17 2009-02-02" ] || fail "$vrt: dates $dates"
    for output in "$@"; do
        local theirs ours
        theirs=$(gdalinfo -checksum "$output" | sed -n 's/.*Checksum=//p')
        ours=$(sed -n 's/.*Checksum=//p' <<<"$info" | sed -n "${k}p")
        [ -n "$theirs" ] && [ "$theirs" = "$ours" ] ||
            fail "$vrt band $k: checksum $ours, output $output has $theirs"
        k=$((k + 1))
    done
}

common=(--engine gdal --projection geographic --pixel-size 0.01 --layers "250m 16 days NDVI"
        --stack --run --quiet)

# Mosaics: one stack per layer, in the source folder.
"$batch" --source "$work/src" --mosaic "${common[@]}" >"$work/mosaic.txt" 2>&1 ||
    fail "mosaic run: $(cat "$work/mosaic.txt")"
check_stack "$work/src/stack_250m_16_days_NDVI.vrt" \
    "$work/src/w001/w001_mos_b1_res.250m_16_days_NDVI.tif" \
    "$work/src/w017/w017_mos_b1_res.250m_16_days_NDVI.tif" \
    "$work/src/w033/w033_mos_b1_res.250m_16_days_NDVI.tif"

# Per granule, into an output folder: one stack per layer and tile there.
"$batch" --source "$work/src" --output "$work/out" "${common[@]}" >"$work/granule.txt" 2>&1 ||
    fail "granule run: $(cat "$work/granule.txt")"
for h in 20 21; do
    outputs=()
    for day in 001 017 033; do
        outputs+=("$work/out/w$day/MOD13Q1.A2009$day.H${h}V03.005.2009018000000_res.250m_16_days_NDVI.tif")
    done
    check_stack "$work/out/stack_250m_16_days_NDVI_h${h}v03.vrt" "${outputs[@]}"
done
ls "$work/src"/stack_*h2?v03.vrt >/dev/null 2>&1 && fail "a stack was written in the source folder"

# The script's last steps write the same stack through quarvel-stack.
rm -f "$work/out"/stack_*.vrt
"$batch" --source "$work/src" --output "$work/out" --engine gdal --projection geographic \
    --pixel-size 0.01 --layers "250m 16 days NDVI" --stack --script sh >/dev/null 2>&1
(cd "$work/out" && PATH="$(dirname "$stack_program"):$PATH" sh ./'!process-modis.sh') \
    >"$work/script.txt" 2>&1 || fail "the script failed: $(tail -n 3 "$work/script.txt")"
check_stack "$work/out/stack_250m_16_days_NDVI_h20v03.vrt" \
    "$work/out/w001/MOD13Q1.A2009001.H20V03.005.2009018000000_res.250m_16_days_NDVI.tif" \
    "$work/out/w017/MOD13Q1.A2009017.H20V03.005.2009018000000_res.250m_16_days_NDVI.tif" \
    "$work/out/w033/MOD13Q1.A2009033.H20V03.005.2009018000000_res.250m_16_days_NDVI.tif"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "stack end to end: passed"
