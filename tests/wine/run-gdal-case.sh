#!/usr/bin/env bash
# One end-to-end case of the GDAL engine under Wine, as gdalwarp (the Windows build has no
# quarvel-warp: --engine gdalwarp): the Windows quarvel-batch reads the layers through the
# gdalinfo stand-in and writes the batch script, cmd runs it against the
# gdalwarp and gdalbuildvrt stand-ins (which check every argument), and the case compares the
# files left behind and the programs' records with what it expects.
#
#   run-gdal-case.sh BATCH_EXE GDAL_STANDIN_BIN WORK_DIR CASE
set -euo pipefail
export LC_ALL=C.UTF-8

batch_exe=$1
standin_bin=$2
work_root=$3
case_name=$4

work="$work_root/$case_name"
src="$work/src"
log="$work/standin.log"
gdal_dir="$work/GDAL 3 (x64)/bin"
layers=("250m 16 days NDVI" "250m 16 days EVI" "x&y (z) 50%")
bands_pattern="1 0 1"
selected=(1 3)
options=(-overwrite -of GTiff -co TILED=YES -co COMPRESS=DEFLATE -co PREDICTOR=2 -r near -et 0.001 -t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 27 45)

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
tif_name() { # STEM LAYER
    local name="$1_res.$2.tif"
    printf '%s' "${name// /_}"
}
subdataset() { printf 'HDF4_EOS:EOS_GRID:"%s":MOD_Grid_Standin:%s' "$1" "$2"; }

rm -rf "$work"
mkdir -p "$src" "$gdal_dir"
cp "$standin_bin"/gdalinfo.exe "$standin_bin"/gdalwarp.exe "$standin_bin"/gdalbuildvrt.exe \
    "$gdal_dir/"

run_batch() {
    set +e
    STANDIN_GDAL_LAYERS="$(IFS='|'; echo "${layers[*]}")" STANDIN_LOG="$(win "$log")" \
        wine "$batch_exe" --engine "${ENGINE:-gdalwarp}" --gdal "$(win "$gdal_dir")\\" --source "$(win "$src")\\" \
        --bands "$bands_pattern" --projection geographic --pixel-size 0.02 \
        --north 45 --west 22 --south 41 --east 27 "$@" >"$work/batch.out" 2>&1
    batch_rc=$?
    set -e
    tr -d '\r' <"$work/batch.out"
}

run_script() {
    [ -f "$src/$1" ] || {
        fail "no script $1"
        return
    }
    script_rc=0
    (cd "$src" && STANDIN_GDAL_LAYERS="$(IFS='|'; echo "${layers[*]}")" \
        STANDIN_LOG="$(win "$log")" wine cmd /c "$1" >"$work/script.out" 2>&1) || script_rc=$?
    # The script's ending: exit status 1 and the count when a run failed, as the log has them.
    local records runs failed
    records=$({ cat "$log" 2>/dev/null || true; } | tr -d '\r' | grep -aE $'^(gdalwarp|gdalbuildvrt)\t' || true)
    runs=$(printf '%s' "$records" | grep -c . || true)
    failed=$(printf '%s' "$records" | cut -f2 | grep -cvx 0 || true)
    expect_ending "$failed" "$runs"
}

expect() { # granule|mosaic remove|keep
    local mode=$1 remove=$2 f g b tab=$'\t'
    : >"$work/expected.files"
    : >"$work/expected.log"
    [ "$mode" = granule ] && echo '!process-modis.bat' >>"$work/expected.files"
    [ "$mode" = mosaic ] && echo '!process-modis-mosaics.bat' >>"$work/expected.files"
    # What gdalinfo read of the granules, kept for the next run.
    echo .quarvel/granules.cache >>"$work/expected.files"
    while IFS= read -r f; do
        local cwd list
        cwd=$(cwd_of "$f")
        list=$(granules_of "$f")
        while IFS= read -r g; do
            [ -n "$g" ] && in_folder "$f" "$g" >>"$work/expected.files" && echo >>"$work/expected.files"
        done <<<"$list"
        [ -n "$list" ] || continue
        if [ "$mode" = granule ]; then
            while IFS= read -r g; do
                for b in "${selected[@]}"; do
                    local out
                    out=$(tif_name "$(base_name "$g")" "${layers[b - 1]}")
                    printf '%s\n' "$(in_folder "$f" "$out")" >>"$work/expected.files"
                    printf 'gdalwarp\t0\t%s\t%s\t%s\n' "$cwd" "$(subdataset "$g" "${layers[b - 1]}")" \
                        "$out" >>"$work/expected.log"
                done
            done <<<"$list"
        else
            for b in "${selected[@]}"; do
                local stem="${f}_mos_b$b" out
                out=$(tif_name "$stem" "${layers[b - 1]}")
                printf '%s\n' "$(in_folder "$f" "$out")" >>"$work/expected.files"
                if [ "$remove" = keep ]; then
                    printf '%s\n' "$(in_folder "$f" "$stem.vrt")" "$(in_folder "$f" "mosaic_b$b.txt")" \
                        >>"$work/expected.files"
                fi
                printf 'gdalbuildvrt\t0\t%s\t-overwrite\t-input_file_list\tmosaic_b%s.txt\t%s\n' \
                    "$cwd" "$b" "$stem.vrt" >>"$work/expected.log"
                printf 'gdalwarp\t0\t%s\t%s\t%s\n' "$cwd" "$stem.vrt" "$out" >>"$work/expected.log"
            done
        fi
    done < <(sorted_folders)
}

check_outcome() {
    [ "$batch_rc" -eq 0 ] || fail "quarvel-batch exited with $batch_rc"
    (cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual.files"
    LC_ALL=C sort -u "$work/expected.files" -o "$work/expected.files"
    diff -u "$work/expected.files" "$work/actual.files" >"$work/files.diff" ||
        fail "files in the source folder differ (expected vs actual):"$'\n'"$(cat "$work/files.diff")"
    # gdalwarp records without their options, which every one must carry exactly.
    local want
    want=$(IFS=$'\t'; echo "${options[*]}")
    : >"$work/actual.log"
    if [ -f "$log" ]; then
        grep -v '^gdalinfo' "$log" | awk -F'\t' 'BEGIN { OFS = "\t" }
            $1 == "gdalwarp" { print $1, $2, $3, $(NF - 1), $NF; next } { print }' >"$work/actual.log"
        local wrong
        wrong=$(grep '^gdalwarp' "$log" | cut -f4- | rev | cut -f3- | rev | grep -vxF -- "$want" || true)
        [ -z "$wrong" ] || fail "gdalwarp options were"$'\n'"$wrong"$'\n'"not"$'\n'"$want"
        grep -q '^gdalinfo	0	' "$log" || fail "quarvel-batch did not read the layers through gdalinfo"
    fi
    diff -u "$work/expected.log" "$work/actual.log" >"$work/log.diff" ||
        fail "programs run differ (expected vs actual):"$'\n'"$(cat "$work/log.diff")"
}

two_weeks() {
    folder week01 MOD13Q1.A2009001.h20v02.005.2009018000000.hdf \
        MOD13Q1.A2009001.h20v03.005.2009018000000.hdf
    folder week02 MOD13Q1.A2009017.h20v02.005.2009034000000.hdf
}

# Names that cmd would split or interpret unless quoted; GDAL reads them all, MRT's readers
# would break at c,d and u=v.
awkward_folders() {
    folder 'week 02' MOD13Q1.A1.h20v02.hdf MOD13Q1.A1.h20v03.hdf
    folder 'a(b)' MOD13Q1.A2.h20v02.hdf
    folder 'c,d' MOD13Q1.A3.h20v02.hdf
    folder 'x&y' MOD13Q1.A4.h20v02.hdf 'MOD13Q1.A4&b^c.h20v03.hdf'
    folder '50%off%' MOD13Q1.A5.h20v02.hdf
    folder 's;t' MOD13Q1.A6.h20v02.hdf
    folder 'u=v' MOD13Q1.A7.h20v02.hdf
    folder 'h^i' MOD13Q1.A8.h20v02.hdf
    folder 'Süd' 'MOD13Q1 A10 (copy).hdf'
}

case "$case_name" in
granule)
    two_weeks
    run_batch
    expect granule keep
    run_script '!process-modis.bat'
    check_outcome
    ;;
mosaic-removal-ticked)
    two_weeks
    run_batch --mosaic
    expect mosaic remove
    run_script '!process-modis-mosaics.bat'
    check_outcome
    ;;
awkward-names-granule)
    awkward_folders
    run_batch
    expect granule keep
    run_script '!process-modis.bat'
    check_outcome
    ;;
awkward-names-mosaic)
    awkward_folders
    run_batch --mosaic --keep-intermediate
    expect mosaic keep
    run_script '!process-modis-mosaics.bat'
    check_outcome
    ;;
granule-missing)
    # A granule gone after the script was written: its gdalwarp runs fail, the others go on.
    two_weeks
    run_batch
    rm "$src/week01/MOD13Q1.A2009001.h20v03.005.2009018000000.hdf"
    run_script '!process-modis.bat'
    [ "$script_rc" -eq 1 ] || fail "the script exited with $script_rc, not 1"
    [ -n "$(find "$src/week02" -name '*.tif')" ] || fail "the runs after the failed ones did not go on"
    ;;
quarvel-warp-missing)
    # The Windows build makes no quarvel-warp: --engine gdal stops before writing anything and
    # names --engine gdalwarp.
    two_weeks
    ENGINE=gdal run_batch
    [ "$batch_rc" -eq 1 ] || fail "quarvel-batch exited with $batch_rc, not 1"
    grep -q -- "choose --engine gdalwarp" "$work/batch.out" ||
        fail "the refusal does not name --engine gdalwarp: $(cat "$work/batch.out")"
    [ ! -e "$src/!process-modis.bat" ] || fail "a script was written"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
finish ERROR
