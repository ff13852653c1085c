#!/usr/bin/env bash
# Runs the POSIX shell script that quarvel-batch writes with /bin/sh against the stand-in MRT
# programs, on real folders whose names a shell would otherwise interpret, and checks what
# is on disk afterwards.
#
# usage: ShellEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u

batch=$1
resample=$2
mrtmosaic=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-sh-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
    case_ok=0
}

expect_file() { [ -f "$1" ] || fail "missing $1"; }
expect_no_file() { [ ! -e "$1" ] || fail "left behind $1"; }

# The MRT install, itself under a folder with a blank.
mrt="$work/MRT tools/bin"
mkdir -p "$mrt" "$work/MRT tools/data"
cp "$resample" "$mrt/resample"
cp "$mrtmosaic" "$mrt/mrtmosaic"
touch "$work/MRT tools/data/datum.txt" "$work/MRT tools/data/spheroid.txt"

# Folder names MRT reads through today's parameter files. It cannot read "c,d" (the comma
# becomes a blank, in either mode) nor a mosaic's output "a(b)_mos_b1_res.tif" (brackets end
# an OUTPUT_FILENAME line), so those wait until the files carry such names another way.
folders=("week 02" "a(b)" "it's" 'cost $HOME' 'star*' 'semi;colon' 'and&amp' 'back`tick`'
         "Süd" "-dash" "plain")
mosaic_folders=()
for f in "${folders[@]}"; do [ "$f" = "a(b)" ] || mosaic_folders+=("$f"); done
# The granules have three layers, sur_refl_b01 to sur_refl_b03; --bands "1 0 1" picks two.
layers=(sur_refl_b01 sur_refl_b03)
granules=("MOD09Q1.A2009001.h20v02.005.hdf" "MOD09Q1.A2009001.h21v02.005.HDF")

# make_tree SOURCE NAME...: one subfolder per name with two granules, and one empty subfolder.
make_tree() {
    local source=$1
    shift
    mkdir -p "$source/empty"
    for f in "$@"; do
        mkdir -p "$source/$f"
        for g in "${granules[@]}"; do : >"$source/$f/$g"; done
    done
}

upper_base() { # the granule's base name as parameter files and outputs carry it
    local name
    name=$(printf '%s' "$1" | tr '[:lower:]' '[:upper:]')
    printf '%s' "${name//.HDF/}"
}

run_case() { # NAME EXTRA-OPTIONS...
    case_name=$1
    shift
    case_ok=1
    local source="$work/$case_name src"
    case " $* " in
    *" --mosaic "*) make_tree "$source" "${mosaic_folders[@]}" ;;
    *) make_tree "$source" "${folders[@]}" ;;
    esac
    local log="$work/$case_name.log"
    if ! "$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 \
        --bands "1 0 1" "$@" >"$work/$case_name.out" 2>&1; then
        fail "quarvel-batch failed: $(cat "$work/$case_name.out")"
        return
    fi
    local script="!process-modis.sh"
    case " $* " in *" --mosaic "*) script="!process-modis-mosaics.sh" ;; esac
    [ -x "$source/$script" ] || fail "$script is not executable"
    (cd "$source" && STANDIN_LOG="$log" STANDIN_BAND_COUNT=3 /bin/sh "./$script") \
        >"$work/$case_name.run" 2>&1 || fail "the script failed: $(cat "$work/$case_name.run")"
    [ -f "$source/resample.log" ] || fail "no log at the path given to resample"
    [ ! -e "$HOME/files.prm" ] || fail "a command ran in the home folder"
}

check_per_granule() {
    local source=$1
    for f in "${folders[@]}"; do
        for g in "${granules[@]}"; do
            local base
            base=$(upper_base "$g")
            expect_file "$source/$f/$g"
            for layer in "${layers[@]}"; do
                expect_file "$source/$f/${base}_res.$layer.tif"
            done
            expect_no_file "$source/$f/${base}_res.tif"
            expect_no_file "$source/$f/$base.prm"
        done
    done
}

check_mosaic() { # SOURCE REMOVED(0|1)
    local source=$1 removed=$2
    # mrtmosaic refuses an empty list, as MRT does, so the empty folder yields no mosaic.
    for f in "${mosaic_folders[@]}"; do
        for b in 1 3; do
            # Each mosaic holds the one layer it was made of; MRT turns blanks into "_".
            local out="${f}_mos_b${b}_res.sur_refl_b0$b.tif"
            expect_file "$source/$f/${out// /_}"
            if [ "$removed" = 1 ]; then
                expect_no_file "$source/$f/${f}_mos_b$b.hdf"
                expect_no_file "$source/$f/mosaic_b$b.prm"
            else
                expect_file "$source/$f/${f}_mos_b$b.hdf"
                expect_file "$source/$f/mosaic_b$b.prm"
            fi
        done
        expect_no_file "$source/$f/${f}_mos_b2.hdf"
        [ "$removed" = 1 ] && expect_no_file "$source/$f/files.prm"
        for g in "${granules[@]}"; do
            [ "$f" = empty ] || expect_file "$source/$f/$g"
        done
    done
}

# Every program must have run inside the folder it works on.
check_working_folders() { # SOURCE LOG
    local source=$1 log=$2
    [ -s "$log" ] || { fail "the stand-ins recorded nothing"; return; }
    while IFS=$'\t' read -r program code folder _rest; do
        [ "$code" = 0 ] || [ "$folder" = "$source/empty" ] || fail "$program exited $code in $folder"
        case "$folder" in
        "$source"/*) ;;
        *) fail "$program ran in $folder, outside the source folder's subfolders" ;;
        esac
    done <"$log"
}

finish_case() {
    if [ "$case_ok" = 1 ]; then
        echo "ok [$case_name]"
        passed=$((passed + 1))
    fi
}

run_case per-granule
check_per_granule "$work/per-granule src"
check_working_folders "$work/per-granule src" "$work/per-granule.log"
finish_case

run_case mosaic-removed --mosaic
check_mosaic "$work/mosaic-removed src" 1
check_working_folders "$work/mosaic-removed src" "$work/mosaic-removed.log"
finish_case

run_case mosaic-kept --mosaic --keep-intermediate
check_mosaic "$work/mosaic-kept src" 0
finish_case

# No subfolders: the source folder itself is processed, in place.
case_name=no-subfolders
case_ok=1
flat="$work/flat src"
mkdir -p "$flat"
for g in "${granules[@]}"; do : >"$flat/$g"; done
"$batch" --script sh --source "$flat/" --mrt "$mrt/" --product MOD09Q1 >/dev/null 2>&1 ||
    fail "quarvel-batch failed"
(cd "$flat" && STANDIN_LOG="$work/flat.log" STANDIN_BAND_COUNT=3 /bin/sh './!process-modis.sh') \
    >/dev/null 2>&1 || fail "the script failed"
for g in "${granules[@]}"; do
    # MOD09Q1's default pattern selects all three layers.
    for layer in sur_refl_b01 sur_refl_b02 sur_refl_b03; do
        expect_file "$flat/$(upper_base "$g")_res.$layer.tif"
    done
done
finish_case

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
