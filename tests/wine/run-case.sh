#!/usr/bin/env bash
# Runs one end-to-end case under Wine: builds a source folder of empty granules, runs the
# Windows quarvel-batch on it, runs the script it wrote with cmd against the stand-in MRT
# programs, and compares what is on disk and what the stand-ins logged with what the case
# expects.
#
#   run-case.sh BATCH_EXE STANDIN_BIN WORK_DIR CASE
#
# Wine must be warm (a persistent wineserver on WINEPREFIX); the CTest entries set the rest.
set -euo pipefail
export LC_ALL=C.UTF-8

batch_exe=$1
standin_bin=$2
work_root=$3
case_name=$4

work="$work_root/$case_name"
src="$work/src"
log="$work/standin.log"
band_count=12                            # MOD13Q1
bands_pattern="1 0 1 0 0 0 0 0 0 0 0 1"  # bands 1, 3 and 12: two digits too
selected_bands=(1 3 12)                  # mosaic mode
all_bands=(1 2 3 4 5 6 7 8 9 10 11 12)   # granule mode: MOD13Q1's default takes every layer

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

# MRT writes a GeoTIFF output "X.tif" as one "X.<layer>.tif" per selected layer, and turns
# every blank of the name into "_". The stand-ins name a granule's layers sur_refl_b01 to
# sur_refl_b12 (STANDIN_BAND_COUNT).
layer_of() { printf 'sur_refl_b%02d' "$1"; }
tif_name() { # OUTPUT BAND
    local name="${1%.tif}.$(layer_of "$2").tif"
    printf '%s' "${name// /_}"
}

# Names a case gives where MRT's readers need another form than the plain one: the mosaic of a
# folder (before "_mos_b"), the GeoTIFF of that mosaic and of a granule (before "_res.tif").
declare -A mosaic_prefix output_prefix granule_output

# named FOLDER MOSAIC_PREFIX OUTPUT_PREFIX
named() {
    mosaic_prefix["k$1"]=$2
    output_prefix["k$1"]=$3
}

# granule_named GRANULE OUTPUT_STEM
granule_named() {
    granule_output["k$1"]=$2
}

mosaic_name() { # FOLDER BAND
    local prefix=${mosaic_prefix["k$1"]-$1}
    printf '%s_mos_b%s' "$prefix" "$2"
}

mosaic_output() { # FOLDER BAND
    local prefix=${output_prefix["k$1"]-$1}
    printf '%s_mos_b%s_res.tif' "$prefix" "$2"
}

granule_stem() { # GRANULE: the GeoTIFF's name before "_res.tif"
    printf '%s' "${granule_output["k$1"]-$(base_name "$1")}"
}

subset_with() {
    local band=$1 i out=""
    for ((i = 1; i <= band_count; i++)); do
        out+="${out:+ }$([ "$i" -eq "$band" ] && echo 1 || echo 0)"
    done
    printf '%s' "$out"
}

rm -rf "$work"
mkdir -p "$src"
mrt_dir="$work/MRT/bin"


mrt_under() {
    mrt_dir="$work/$1"
}

# A source folder of another name; before any folder is made.
source_at() {
    src="$work/$1"
    mkdir -p "$src"
}

# Nothing may be written when a name does not fit the code page.
refused() {
    local name=$1 before after
    before=$(cd "$work" && find . -path ./MRT -prune -o -type f -print | sort)
    run_batch
    after=$(cd "$work" && find . -path ./MRT -prune -o -type f -print | grep -v '^\./batch\.out$' | sort)
    [ "$batch_rc" -eq 1 ] || fail "quarvel-batch exited with $batch_rc, not 1"
    grep -q "code page" "$work/batch.out" || fail "the error does not name the code page"
    grep -qF "$name" "$work/batch.out" || fail "the error does not show \"$name\" intact"
    [ "$before" = "$after" ] || fail "files were written:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
    : >"$work/script.out"
}

install_standins() {
    mkdir -p "$mrt_dir"
    cp "$standin_bin/resample.exe" "$standin_bin/mrtmosaic.exe" "$mrt_dir/"
}

run_batch() {
    install_standins
    set +e
    wine "$batch_exe" --source "$(win "$src")\\" --mrt "$(win "$mrt_dir")\\" --product MOD13Q1 \
        "$@" >"$work/batch.out" 2>&1
    batch_rc=$?
    set -e
    tr -d '\r' <"$work/batch.out"
}

run_script() {
    local script=$1
    [ -f "$src/$script" ] || {
        fail "no script $script"
        return
    }
    local before after
    before=$(outside_files)
    set +e
    (cd "$src" && STANDIN_LOG="$(win "$log")" STANDIN_BAND_COUNT=$band_count \
        wine cmd "${cmd_options[@]}" /c "$script" >"$work/script.out" 2>&1)
    script_rc=$?
    set -e
    after=$(outside_files)
    [ "$before" = "$after" ] ||
        fail "files were written outside the source folder:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
}

cmd_options=() # before /c: /v:on runs the script with delayed expansion on
script_rc=


# Every file of the case outside its source folder, but for this script's own records.
outside_files() {
    (cd "$work" && find . -path "./${src#"$work/"}" -prune -o -print) |
        grep -vxE '\./(batch|script)\.out|\./standin\.log' | LC_ALL=C sort
}

# Every file the source folder must hold afterwards, and every record the stand-ins must log,
# in the order the script runs them.
expect() {
    local mode=$1 remove=$2 f g b
    : >"$work/expected.files"
    : >"$work/expected.log"
    local log_path
    log_path="$(win "$src")\\resample.log"
    if [ "$mode" = granule ]; then
        echo '!process-modis.bat' >>"$work/expected.files"
    else
        echo '!process-modis-mosaics.bat' >>"$work/expected.files"
    fi
    local ran=0
    while IFS= read -r f; do
        local cwd list
        cwd=$(cwd_of "$f")
        list=$(granules_of "$f")
        while IFS= read -r g; do
            [ -n "$g" ] && in_folder "$f" "$g" >>"$work/expected.files" && echo >>"$work/expected.files"
        done <<<"$list"
        if [ "$mode" = granule ]; then
            in_folder "$f" files.prm >>"$work/expected.files"
            echo >>"$work/expected.files"
            while IFS= read -r g; do
                [ -n "$g" ] || continue
                local stem prm
                stem=$(base_name "$g")
                if [ -z "$f" ]; then prm="$(win "$src")\\$stem.prm"; else prm="$(win "$src/$f")\\$stem.prm"; fi
                for b in "${all_bands[@]}"; do
                    in_folder "$f" "$(tif_name "$(granule_stem "$g")_res.tif" "$b")" >>"$work/expected.files"
                    echo >>"$work/expected.files"
                done
                printf 'resample\t0\t%s\t-p\t%s\t-g\t%s\n' "$cwd" "$prm" "$log_path" >>"$work/expected.log"
                ran=1
            done <<<"$list"
        else
            # mrtmosaic refuses an empty list, and resample then finds no mosaic (18 both).
            local code=0
            [ -n "$list" ] || code=18
            # mrtmosaic, run without -g, logs to resample.log in its working folder.
            in_folder "$f" resample.log >>"$work/expected.files"
            echo >>"$work/expected.files"
            [ "$remove" = yes ] || {
                in_folder "$f" files.prm >>"$work/expected.files"
                echo >>"$work/expected.files"
            }
            for b in "${selected_bands[@]}"; do
                local mosaic
                mosaic=$(mosaic_name "$f" "$b")
                printf 'mrtmosaic\t%s\t%s\t-i\tfiles.prm\t-s\t%s\t-o\t%s\n' "$code" "$cwd" \
                    "$(subset_with "$b")" "$mosaic.hdf" >>"$work/expected.log"
                printf 'resample\t%s\t%s\t-p\tmosaic_b%s.prm\t-g\t%s\n' "$code" "$cwd" "$b" \
                    "$log_path" >>"$work/expected.log"
                ran=1
                # Each mosaic holds the one layer it was made of.
                [ "$code" -eq 0 ] && printf '%s\n' "$(in_folder "$f" "$(tif_name "$(mosaic_output "$f" "$b")" "$b")")" >>"$work/expected.files"
                if [ "$remove" != yes ]; then
                    printf '%s\n' "$(in_folder "$f" "mosaic_b$b.prm")" >>"$work/expected.files"
                    [ "$code" -eq 0 ] && printf '%s\n' "$(in_folder "$f" "$mosaic.hdf")" >>"$work/expected.files"
                fi
            done
        fi
    done < <(sorted_folders)
    [ "$ran" -eq 0 ] || echo resample.log >>"$work/expected.files"
}

check_outcome() {
    [ "$batch_rc" -eq 0 ] || fail "quarvel-batch exited with $batch_rc"
    (cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual.files"
    LC_ALL=C sort -u "$work/expected.files" -o "$work/expected.files"
    diff -u "$work/expected.files" "$work/actual.files" >"$work/files.diff" ||
        fail "files in the source folder differ (expected vs actual):"$'\n'"$(cat "$work/files.diff")"

    # Records without the MRTDATADIR and message fields, which are checked on their own.
    if [ -f "$log" ]; then
        cut -f1-3,6- "$log" >"$work/actual.log"
        local data
        data="$(win "$mrt_dir")\\"
        data=${data//bin/data}
        local wrong
        wrong=$(cut -f4 "$log" | grep -vxF -- "$data" || true)
        [ -z "$wrong" ] || fail "MRTDATADIR was \"$wrong\", not \"$data\""
    else
        : >"$work/actual.log"
    fi
    diff -u "$work/expected.log" "$work/actual.log" >"$work/log.diff" ||
        fail "programs run (program, exit code, working folder, arguments) differ:"$'\n'"$(cat "$work/log.diff")"

    # Every program run the case expects, and those that fail (mrtmosaic and resample in an
    # empty folder), as the script's ending counts them.
    expect_ending "$(grep -cv $'^[a-z]*\t0\t' "$work/expected.log" || true)" \
        "$(wc -l <"$work/expected.log")"

    local log_file="$src/resample.log"
    if [ -s "$work/expected.log" ] && grep -q '^resample' "$work/expected.log"; then
        [ -s "$log_file" ] || fail "resample.log was not written in the source folder"
    fi
}

two_weeks() {
    folder week01 MOD13Q1.A2009001.h20v02.005.2009018000000.hdf \
        MOD13Q1.A2009001.h20v03.005.2009018000000.hdf
    folder week02 MOD13Q1.A2009017.h20v02.005.2009034000000.hdf \
        MOD13Q1.A2009017.h20v03.005.2009034000000.hdf
}

# Folder names that cmd or MRT would split or interpret unless the script and the parameter
# files quote them or name files relative to the folder, plus a letter outside ASCII that the
# ANSI code page holds. MRT's parameter reader breaks at , = # and $( (a mosaic's name has them
# turned into "_"), and cannot open an output by a path holding a blank or a bracket (the
# output is then named bare, its brackets turned into "_", and MRT turns its blanks into "_").
awkward_folders() {
    folder 'week 02' MOD13Q1.A1.h20v02.hdf MOD13Q1.A1.h20v03.hdf
    named 'week 02' 'week 02' 'week_02'
    folder 'a(b)' MOD13Q1.A2.h20v02.hdf MOD13Q1.A2.h20v03.hdf
    named 'a(b)' 'a(b)' 'a_b_'
    folder 'c,d' MOD13Q1.A3.h20v02.hdf MOD13Q1.A3.h20v03.hdf
    named 'c,d' 'c_d' 'c_d'
    folder 'New folder (2)' MOD13Q1.A11.h20v02.hdf
    named 'New folder (2)' 'New folder (2)' 'New_folder__2_'
    folder 'x=y' MOD13Q1.A12.h20v02.hdf
    named 'x=y' 'x_y' 'x_y'
    folder '#1' MOD13Q1.A13.h20v02.hdf
    named '#1' '_1' '_1'
    folder '$(HOME)' MOD13Q1.A14.h20v02.hdf MOD13Q1.A14.h20v03.hdf
    named '$(HOME)' '_(HOME)' '__HOME_'
    folder '50%' MOD13Q1.A15.h20v02.hdf
    folder 'x&y' MOD13Q1.A4.h20v02.hdf
    folder '50%off%' MOD13Q1.A5.h20v02.hdf
    folder 's;t' MOD13Q1.A6.h20v02.hdf
    folder 'h^i' MOD13Q1.A8.h20v02.hdf
    folder 'Süd' MOD13Q1.A9.h20v02.hdf
    folder 'plain' 'MOD13Q1 A10 (copy).hdf' MOD13Q1.A10.h20v02.hdf
    granule_named 'MOD13Q1 A10 (copy).hdf' 'MOD13Q1_A10__COPY_'
}

granule_mode() {
    run_batch "$@"
    expect granule no
    run_script '!process-modis.bat'
    check_outcome
}

mosaic_mode() {
    local remove=$1
    shift
    run_batch --mosaic --bands "$bands_pattern" "$@"
    expect mosaic "$remove"
    run_script '!process-modis-mosaics.bat'
    check_outcome
}

case "$case_name" in
granule)
    two_weeks
    granule_mode
    ;;
granule-removal-clear)
    two_weeks
    granule_mode --keep-intermediate
    ;;
mosaic-removal-ticked)
    two_weeks
    mosaic_mode yes
    ;;
mosaic-removal-clear)
    two_weeks
    mosaic_mode no --keep-intermediate
    ;;
no-subfolders-granule)
    folder '' MOD13Q1.A1.h20v02.hdf MOD13Q1.A1.h20v03.hdf
    granule_mode
    ;;
no-subfolders-mosaic)
    folder '' MOD13Q1.A1.h20v02.hdf MOD13Q1.A1.h20v03.hdf
    mosaic_mode yes
    ;;
empty-subfolder-granule)
    two_weeks
    folder week03
    granule_mode
    ;;
empty-subfolder-mosaic)
    two_weeks
    folder week03
    mosaic_mode yes
    ;;
awkward-names-granule)
    source_at 'Daten Süd'
    awkward_folders
    mrt_under 'Program Files/MRT/bin'
    granule_mode
    ;;
awkward-names-granule-removal-clear)
    # No blank in the source folder's path: outputs are named in full where MRT can read them.
    source_at 'Daten_Süd'
    awkward_folders
    mrt_under 'Program Files/MRT/bin'
    granule_mode --keep-intermediate
    ;;
awkward-names-mosaic)
    source_at 'Daten Süd'
    awkward_folders
    mrt_under 'Program Files/MRT/bin'
    mosaic_mode no --keep-intermediate
    ;;
awkward-names-mosaic-removal)
    source_at 'Daten_Süd'
    awkward_folders
    mrt_under 'Program Files (x86)/MRT 4.1/bin'
    mosaic_mode yes
    ;;
subfolder-outside-code-page)
    two_weeks
    folder 'Ωμέγα' MOD13Q1.A1.h20v02.hdf
    refused 'Ωμέγα'
    ;;
subfolder-outside-oem-code-page)
    # In the ANSI code page but not in the OEM one that cmd reads the script in.
    two_weeks
    folder 'Œuvre' MOD13Q1.A1.h20v02.hdf
    refused 'Œuvre'
    ;;
source-outside-code-page)
    source_at '数据'
    two_weeks
    refused '数据'
    ;;
failing-standin-bang-names)
    # Names holding "!" under delayed expansion, and a stand-in failing on every granule of
    # tile h20v03 (H20V03 in its parameter file): the script runs every job, counts the failures and exits 1.
    folder 'week!01' MOD13Q1.A2009001.h20v02.hdf MOD13Q1.A2009001.h20v03.hdf
    folder 'a!b!c' MOD13Q1.A2009017.h20v02.hdf MOD13Q1.A2009017.h20v03.hdf
    folder 'plain' MOD13Q1.A2009033.h20v03.hdf
    cmd_options=(/v:on)
    run_batch
    [ "$batch_rc" -eq 0 ] || fail "quarvel-batch exited with $batch_rc"
    STANDIN_FAIL_INPUT=H20V03 run_script '!process-modis.bat'
    expect_ending 3 5
    runs=$(grep -ac $'^resample\t' "$log" || true)
    [ "$runs" -eq 5 ] || fail "$runs resample runs, not 5"
    failed=$(grep -ac $'^resample\t18\t' "$log" || true)
    [ "$failed" -eq 3 ] || fail "$failed failed runs, not 3"
    for f in 'week!01' 'a!b!c'; do
        [ -n "$(find "$src/$f" -name '*H20V02_res.sur_refl_b01.tif')" ] ||
            fail "no output of the granule in $f that did not fail"
    done
    ;;
lock-file-refuses)
    # cmd cannot hold the folder as a run does; while a lock file is there, the script refuses
    # to start, naming its holder, and runs nothing.
    source_at 'Daten 50% (neu)'
    two_weeks
    run_batch
    [ "$batch_rc" -eq 0 ] || fail "quarvel-batch exited with $batch_rc"
    printf 'pid 4242 on quarvel-host since 2026-01-01T00:00:00Z\r\n' >"$src/.quarvel.lock"
    run_script '!process-modis.bat'
    [ "$script_rc" -eq 1 ] || fail "the script exited with $script_rc, not 1"
    tr -d '\r' <"$work/script.out" | grep -qxF "Another run is working on the folder \"$(win "$src")\\\": \
pid 4242 on quarvel-host since 2026-01-01T00:00:00Z; remove \"$(win "$src")\\.quarvel.lock\" \
if none is" || fail "the refusal does not name the holder: $(tr -d '\r' <"$work/script.out" | grep -a Another)"
    [ ! -s "$log" ] || fail "a program ran while the lock file was there"
    rm "$src/.quarvel.lock"
    run_script '!process-modis.bat'
    expect_ending 0 4
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
finish -v '>'
