#!/usr/bin/env bash
# Runs the POSIX shell script that quarvel-batch writes with /bin/sh against the stand-in MRT
# programs, on real folders whose names a shell or MRT's readers would otherwise interpret,
# and checks every file on disk afterwards, inside the source folder and outside it.
#
# usage: ShellEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u
export LC_ALL=C.UTF-8

batch=$1
resample=$2
mrtmosaic=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-sh-XXXXXX")
trap 'rm -rf "$work"' EXIT
records="$work/records" # what the tools print and the stand-ins log; outside every tree
mkdir -p "$records"
failures=0
passed=0

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
    case_ok=0
}

# The MRT install, itself under a folder with a blank.
mrt="$work/MRT tools/bin"
mkdir -p "$mrt" "$work/MRT tools/data"
cp "$resample" "$mrt/resample"
cp "$mrtmosaic" "$mrt/mrtmosaic"
touch "$work/MRT tools/data/datum.txt" "$work/MRT tools/data/spheroid.txt"
# A home of its own, so that a "$(HOME)" that reached MRT would be seen writing there.
home="$work/home"
mkdir -p "$home"

# Each subfolder, the name of its mosaic before the band number, and the name on disk of that
# mosaic's GeoTIFF before the band number. MRT's parameter reader breaks at , = # $( and :
# (the mosaic's name has them turned into "_"), and cannot open an output by a path holding a
# blank or a bracket (the output is then named bare, its brackets turned into "_", and MRT
# turns its blanks into "_").
folder_table=(
    'week 02|week 02_mos_b|week_02_mos_b'
    'a(b)|a(b)_mos_b|a_b__mos_b'
    'c,d|c_d_mos_b|c_d_mos_b'
    'New folder (2)|New folder (2)_mos_b|New_folder__2__mos_b'
    'x=y|x_y_mos_b|x_y_mos_b'
    '#1|_1_mos_b|_1_mos_b'
    '$(HOME)|_(HOME)_mos_b|__HOME__mos_b'
    '50%|50%_mos_b|50%_mos_b'
    '12:00|12_00_mos_b|12_00_mos_b'
    "it's|it's_mos_b|it's_mos_b"
    'cost $HOME|cost $HOME_mos_b|cost_$HOME_mos_b'
    'star*|star*_mos_b|star*_mos_b'
    'semi;colon|semi;colon_mos_b|semi;colon_mos_b'
    'and&amp|and&amp_mos_b|and&amp_mos_b'
    'back`tick`|back`tick`_mos_b|back`tick`_mos_b'
    'Süd|Süd_mos_b|Süd_mos_b'
    '-dash|-dash_mos_b|-dash_mos_b'
    'plain|plain_mos_b|plain_mos_b'
)
# Each granule and the name on disk of its GeoTIFF before the layer: the name upper-cased,
# every ".HDF" removed, brackets of a bare output name turned into "_", blanks into "_".
granule_table=(
    'MOD09Q1.A2009001.h20v02.005.hdf|MOD09Q1.A2009001.H20V02.005_res'
    'MOD09Q1.A2009001.h21v02.005.HDF|MOD09Q1.A2009001.H21V02.005_res'
    'MOD09Q1.A2009001.h22v02.hdf.005.hdf|MOD09Q1.A2009001.H22V02.005_res'
)
# A granule whose own name breaks an output path; it sits in one folder only.
odd_folder='plain'
odd_granule='MOD09Q1 A10 (copy).hdf'
odd_output='MOD09Q1_A10__COPY__res'
# The granules have three layers, sur_refl_b01 to sur_refl_b03; --bands "1 0 1" picks two.
layers=(sur_refl_b01 sur_refl_b03)

field() { # ROW N: the Nth field of a table row
    local IFS='|'
    local -a parts
    read -r -a parts <<<"$1"
    printf '%s' "${parts[$2]}"
}

granules_of() { # FOLDER: one granule per line, then its output, separated by "|"
    local row
    for row in "${granule_table[@]}"; do printf '%s\n' "$row"; done
    [ "$1" != "$odd_folder" ] || printf '%s|%s\n' "$odd_granule" "$odd_output"
}

# make_tree SOURCE: one subfolder per row with its granules, and one empty subfolder.
make_tree() {
    local source=$1 row f g
    mkdir -p "$source/empty"
    for row in "${folder_table[@]}"; do
        f=$(field "$row" 0)
        mkdir -p "$source/$f"
        while IFS='|' read -r g _; do : >"$source/$f/$g"; done < <(granules_of "$f")
    done
}

# Every file the source folder must hold after the script ran, one per line.
expected_files() { # MODE(granule|mosaic) KEPT(0|1)
    local mode=$1 kept=$2 row f mosaic output g out layer b
    if [ "$mode" = granule ]; then echo '!process-modis.sh'; else echo '!process-modis-mosaics.sh'; fi
    echo resample.log
    # What the run read of the granules, kept for the next.
    echo .quarvel/granules.cache
    # The empty folder: its list, and in mosaic mode the log of mrtmosaic, which refuses an
    # empty list, and the parameter files when they are kept.
    if [ "$mode" = granule ]; then
        echo empty/files.prm
    else
        echo empty/resample.log
        if [ "$kept" = 1 ]; then
            printf 'empty/%s\n' files.prm mosaic_b1.prm mosaic_b3.prm
        fi
    fi
    for row in "${folder_table[@]}"; do
        f=$(field "$row" 0)
        mosaic=$(field "$row" 1)
        output=$(field "$row" 2)
        while IFS='|' read -r g out; do
            echo "$f/$g"
            if [ "$mode" = granule ]; then
                for layer in "${layers[@]}"; do echo "$f/$out.$layer.tif"; done
            fi
        done < <(granules_of "$f")
        if [ "$mode" = granule ]; then
            # A granule's parameter file goes once it ran, kept or not.
            echo "$f/files.prm"
            continue
        fi
        # mrtmosaic, run without -g, logs to resample.log in its working folder.
        echo "$f/resample.log"
        for b in 1 3; do
            # Each mosaic holds the one layer it was made of.
            echo "$f/${output}${b}_res.sur_refl_b0$b.tif"
            if [ "$kept" = 1 ]; then
                echo "$f/${mosaic}${b}.hdf"
                echo "$f/mosaic_b$b.prm"
            fi
        done
        [ "$kept" = 0 ] || echo "$f/files.prm"
    done
}

# Every file outside the source folder and the records.
outside_files() { # SOURCE
    (cd "$work" && find . -path "./${1#"$work/"}" -prune -o -path ./records -prune -o -print) |
        LC_ALL=C sort
}

run_case() { # NAME SOURCE MODE KEPT EXTRA-OPTIONS...
    case_name=$1
    local source=$2 mode=$3 kept=$4
    shift 4
    case_ok=1
    make_tree "$source"
    local log="$records/$case_name.log"
    if ! "$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 \
        --bands "1 0 1" "$@" >"$records/$case_name.out" 2>&1; then
        fail "quarvel-batch failed: $(cat "$records/$case_name.out")"
        return
    fi
    local script="!process-modis.sh"
    [ "$mode" = granule ] || script="!process-modis-mosaics.sh"
    [ -x "$source/$script" ] || fail "$script is not executable"
    local before
    before=$(outside_files "$source")
    local status=0
    (cd "$source" && HOME="$home" STANDIN_LOG="$log" STANDIN_BAND_COUNT=3 /bin/sh "./$script") \
        >"$records/$case_name.run" 2>"$records/$case_name.err" || status=$?
    # In mosaic mode mrtmosaic refuses the empty folder's empty list, and resample then finds
    # no mosaic: two failed runs per band, counted, and the script goes on past them.
    if [ "$mode" = granule ]; then
        [ "$status" = 0 ] || fail "the script failed ($status): $(cat "$records/$case_name.err")"
        [ ! -s "$records/$case_name.err" ] || fail "the script said: $(cat "$records/$case_name.err")"
    else
        expect_ending 1 "4 of $((4 * (${#folder_table[@]} + 1))) program runs failed" "$status" \
            "$records/$case_name.err"
    fi

    expected_files "$mode" "$kept" | LC_ALL=C sort >"$records/$case_name.expected"
    (cd "$source" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$records/$case_name.actual"
    diff -u "$records/$case_name.expected" "$records/$case_name.actual" >"$records/$case_name.diff" ||
        fail "files in the source folder differ (expected vs actual):"$'\n'"$(cat "$records/$case_name.diff")"
    [ "$(outside_files "$source")" = "$before" ] ||
        fail "files were written outside the source folder:"$'\n'"$(diff <(echo "$before") <(outside_files "$source"))"
    check_working_folders "$source" "$log"
}

# Every program must have run inside the folder it works on, and succeeded there unless the
# folder is the empty one.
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

# expect_ending STATUS LINE ACTUAL_STATUS ERR_FILE: the script ended with STATUS, and LINE is the
# last thing it said on its standard error.
expect_ending() {
    [ "$3" = "$1" ] || fail "the script exited $3, not $1"
    [ "$(tail -n 1 "$4")" = "$2" ] || fail "the script's last word was \"$(tail -n 1 "$4")\", not \"$2\""
}

finish_case() {
    if [ "$case_ok" = 1 ]; then
        echo "ok [$case_name]"
        passed=$((passed + 1))
    fi
}

# Half of the cases have a blank in the source folder's path, which makes every output bare.
run_case per-granule "$work/per-granule" granule 0
finish_case
run_case per-granule-keep "$work/per-granule keep" granule 0 --keep-intermediate
finish_case
run_case mosaic-removed "$work/mosaic-removed" mosaic 0 --mosaic
finish_case
run_case mosaic-kept "$work/mosaic kept" mosaic 1 --mosaic --keep-intermediate
finish_case

# No subfolders: the source folder itself is processed, in place.
case_name=no-subfolders
case_ok=1
flat="$work/flat src"
mkdir -p "$flat"
for row in "${granule_table[@]}"; do : >"$flat/$(field "$row" 0)"; done
"$batch" --script sh --source "$flat/" --mrt "$mrt/" --product MOD09Q1 >/dev/null 2>&1 ||
    fail "quarvel-batch failed"
(cd "$flat" && HOME="$home" STANDIN_LOG="$records/flat.log" STANDIN_BAND_COUNT=3 \
    /bin/sh './!process-modis.sh') >/dev/null 2>&1 || fail "the script failed"
for row in "${granule_table[@]}"; do
    # MOD09Q1's default pattern selects all three layers.
    for layer in sur_refl_b01 sur_refl_b02 sur_refl_b03; do
        [ -f "$flat/$(field "$row" 1).$layer.tif" ] || fail "missing $(field "$row" 1).$layer.tif"
    done
done
finish_case

# A stand-in failing on some granules, then on every one: the script runs every job all the
# same, and ends saying how many of its program runs failed, with exit status 1.
granule_runs=$(( ${#folder_table[@]} * ${#granule_table[@]} + 1 ))
for fail_case in 'h21v02|some-runs-fail' '.|every-run-fails'; do
    fail_input=${fail_case%%|*}
    case_name=${fail_case#*|}
    case_ok=1
    source="$work/$case_name"
    make_tree "$source"
    "$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 --bands "1 0 1" \
        >/dev/null 2>&1 || fail "quarvel-batch failed"
    status=0
    (cd "$source" && HOME="$home" STANDIN_LOG="$records/$case_name.log" STANDIN_BAND_COUNT=3 \
        STANDIN_FAIL_INPUT="$fail_input" /bin/sh './!process-modis.sh') \
        >/dev/null 2>"$records/$case_name.err" || status=$?
    if [ "$fail_input" = . ]; then
        expect_ending 1 "$granule_runs of $granule_runs program runs failed" "$status" \
            "$records/$case_name.err"
        [ -z "$(find "$source" -name '*.tif')" ] || fail "an output was written"
    else
        expect_ending 1 "${#folder_table[@]} of $granule_runs program runs failed" "$status" \
            "$records/$case_name.err"
        # The runs after a failed one went on: each folder's last granule has its outputs.
        for row in "${folder_table[@]}"; do
            f=$(field "$row" 0)
            out=$(field "${granule_table[2]}" 1)
            [ -f "$source/$f/$out.sur_refl_b03.tif" ] ||
                [ -f "$source/$f/${out// /_}.sur_refl_b03.tif" ] || fail "no output of $f's last granule"
        done
    fi
    [ "$(grep -c $'^resample\t' "$records/$case_name.log")" = "$granule_runs" ] ||
        fail "not every resample ran"
    finish_case
done

# The source folder's lock, which the script takes as a run does. `hold_lock LINE` starts a
# process that holds it as a run does (an flock on the file, LINE in it); `holder` is its pid.
hold_lock() {
    (
        exec 9>>"$source/.quarvel.lock"
        flock 9
        printf '%s\n' "${1//@PID@/$BASHPID}" >"$source/.quarvel.lock"
        exec sleep 60
    ) &
    holder=$!
    for _ in $(seq 100); do [ -s "$source/.quarvel.lock" ] && break; sleep 0.05; done
}
host=$(uname -n)
run_locked_script() { # [ENV=VALUE...]: runs the script, its status in `status`
    status=0
    (cd "$source" && env "$@" HOME="$home" STANDIN_LOG="$records/$case_name.log" \
        STANDIN_BAND_COUNT=3 /bin/sh './!process-modis.sh') >/dev/null 2>"$records/$case_name.err" ||
        status=$?
}
new_lock_case() {
    case_name=$1
    case_ok=1
    source="$work/$case_name"
    mkdir -p "$source/week 01"
    : >"$source/week 01/$(field "${granule_table[0]}" 0)"
    "$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 >/dev/null 2>&1 ||
        fail "quarvel-batch failed"
}
# Only the shell's own words and these programs: no flock, as on macOS.
noflock="$work/noflock-bin"
mkdir -p "$noflock"
for tool in head uname date rm; do ln -s "$(command -v "$tool")" "$noflock/$tool"; done

for flock_case in with-flock without-flock; do
    path=$PATH
    [ "$flock_case" = with-flock ] || path=$noflock
    new_lock_case "lock-held-$flock_case"
    hold_lock "pid @PID@ on $host since 2026-01-01T00:00:00Z"
    run_locked_script PATH="$path"
    [ "$status" = 1 ] || fail "the script exited $status while the folder was held"
    grep -q -F "Another run is working on this folder (pid $holder on $host since " \
        "$records/$case_name.err" || fail "the refusal does not name the holder: $(cat "$records/$case_name.err")"
    [ ! -s "$records/$case_name.log" ] || fail "a program ran while the folder was held"
    kill "$holder"
    wait "$holder" 2>/dev/null
    finish_case

    # A lock file left by a run that died (its process gone, no flock) does not stop it.
    new_lock_case "lock-left-$flock_case"
    sh -c 'exit 0' & dead=$!
    wait "$dead"
    echo "pid $dead on $host since 2026-01-01T00:00:00Z" >"$source/.quarvel.lock"
    run_locked_script PATH="$path"
    [ "$status" = 0 ] || fail "the script exited $status: $(cat "$records/$case_name.err")"
    [ -s "$records/$case_name.log" ] || fail "no program ran"
    if [ "$flock_case" = with-flock ]; then
        [ ! -e "$source/.quarvel.lock" ] || fail "the script left its lock file"
    fi
    finish_case
done

# A run, or a second writing of the files, while the script works is refused, naming the
# script's process; once it ended, the folder is free again.
new_lock_case lock-held-by-the-script
(cd "$source" && HOME="$home" STANDIN_LOG="$records/$case_name.log" STANDIN_BAND_COUNT=3 \
    STANDIN_DELAY_MS=2000 exec /bin/sh './!process-modis.sh') >/dev/null 2>&1 &
script_pid=$!
for _ in $(seq 100); do [ -s "$source/.quarvel.lock" ] && break; sleep 0.05; done
for extra in --run ''; do
    status=0
    # shellcheck disable=SC2086 # an empty extra is no argument
    "$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 $extra \
        >"$records/$case_name.out" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "quarvel-batch ${extra:-writing} exited $status while the script ran"
    grep -q -F "Another run is working on this folder (pid $script_pid on $host since " \
        "$records/$case_name.out" || fail "the refusal does not name the script: $(cat "$records/$case_name.out")"
done
wait "$script_pid" || fail "the script failed"
[ ! -e "$source/.quarvel.lock" ] || fail "the script left its lock file"
"$batch" --script sh --source "$source/" --mrt "$mrt/" --product MOD09Q1 --run >/dev/null 2>&1 ||
    fail "the run was refused after the script ended"
finish_case

season_expect() { [ -f "$1" ] || fail "missing $1"; }
season_expect_none() { [ ! -e "$1" ] || fail "left behind $1"; }

# A season in one flat folder, grouped by date: one mosaic per date and band, each made of
# that date's two tiles only (the stand-in's log names the list each mrtmosaic read), and no
# list, parameter file or mosaic left behind.
case_name=season-mosaics-by-date
case_ok=1
season="$work/season flat"
mkdir -p "$season"
season_dates="A2009001 A2009009 A2009017"
for d in $season_dates; do
    for t in h20v02 h21v02; do : >"$season/MOD09Q1.$d.$t.005.2009010000000.hdf"; done
done
"$batch" --script sh --source "$season/" --mrt "$mrt/" --product MOD09Q1 --bands "1 0 1" \
    --mosaic --group-by date >/dev/null 2>&1 || fail "quarvel-batch failed"
for d in $season_dates; do
    lines=$(grep -c -F "$season/MOD09Q1.$d." "$season/files_$d.prm" 2>/dev/null)
    [ "$lines" = 2 ] || fail "files_$d.prm lists $lines granules of $d"
    [ "$(wc -l <"$season/files_$d.prm")" = 2 ] || fail "files_$d.prm lists other dates"
done
(cd "$season" && HOME="$home" STANDIN_LOG="$records/season.log" STANDIN_BAND_COUNT=3 \
    /bin/sh './!process-modis-mosaics.sh') >/dev/null 2>&1 || fail "the script failed"
for d in $season_dates; do
    for b in 1 3; do
        season_expect "$season/_${d}_mos_b${b}_res.sur_refl_b0$b.tif"
        season_expect_none "$season/_${d}_mos_b$b.hdf"
        season_expect_none "$season/mosaic_b${b}_$d.prm"
    done
    season_expect_none "$season/files_$d.prm"
    grep -q -F "files_$d.prm" "$records/season.log" || fail "no mrtmosaic read files_$d.prm"
done
finish_case

# The runner on the same season, filtered to one tile, then not: the second run runs only the
# granules the first left out, and finds the others done by their records.
case_name=season-filtered-then-whole
case_ok=1
rm -f "$records/season-run.log"
"$batch" --script sh --source "$season/" --mrt "$mrt/" --product MOD09Q1 --bands "1 0 1" \
    --tiles h20v02 --run --quiet >"$records/season-run.out" 2>&1 ||
    fail "the filtered run failed: $(cat "$records/season-run.out")"
grep -q -F "3 granules (3 left out by the filters)" "$records/season-run.out" ||
    fail "the summary does not count those left out: $(cat "$records/season-run.out")"
for d in $season_dates; do
    season_expect "$season/MOD09Q1.$d.H20V02.005.2009010000000_res.sur_refl_b01.tif"
    season_expect_none "$season/MOD09Q1.$d.H21V02.005.2009010000000_res.sur_refl_b01.tif"
done
(export STANDIN_LOG="$records/season-run.log" STANDIN_BAND_COUNT=3 HOME="$home"
    "$batch" --script sh --source "$season/" --mrt "$mrt/" --product MOD09Q1 --bands "1 0 1" \
        --run --quiet) >/dev/null 2>&1 || fail "the whole run failed"
for d in $season_dates; do
    season_expect "$season/MOD09Q1.$d.H21V02.005.2009010000000_res.sur_refl_b01.tif"
done
runs=$(grep -c '^resample' "$records/season-run.log" 2>/dev/null)
[ "$runs" = 3 ] || fail "the whole run ran resample $runs times, not 3"
if grep -q 'H20V02' "$records/season-run.log"; then fail "the whole run ran a granule done before"; fi
finish_case

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
