#!/usr/bin/env bash
# Every output of the tool, generated on small fixed trees and compared byte for byte with the
# files under tests/golden/cases/. With QUARVEL_UPDATE_GOLDENS=1 the stored files are replaced
# by what was generated instead (see tests/golden/README.md).
#
# usage: golden.sh CASES QUARVEL_BATCH QUARVEL MAKE_MODIS_TILE STANDIN_MRT_BIN STANDIN_GDAL_BIN
#                  GOLDEN_WINDOWS
#   CASES            the stored tree (tests/golden/cases)
#   QUARVEL          the window's program, or "" in a build without it
#   STANDIN_*_BIN    the folders of the stand-ins for MRT's and GDAL's programs
#   GOLDEN_WINDOWS   the generator of what a run on Windows writes (WindowsGoldens.cpp)
set -u
cases=$1 batch=$2 window=$3 make_tile=$4 mrt_bin=$5 gdal_bin=$6 golden_windows=$7

export LC_ALL=C.UTF-8 TZ=UTC
umask 022
unset STANDIN_FAIL_INPUT STANDIN_DELAY_MS STANDIN_LAYERS STANDIN_BAND_COUNT STANDIN_LOG
unset XDG_CONFIG_HOME MRT_HOME MRT_DATA_DIR MRTDATADIR
# A temporary folder whose name no output quotes or escapes, so that @TMP@ stands for it alike.
tmp=${TMPDIR:-/tmp}
[[ "$tmp" =~ ^[A-Za-z0-9/._-]+$ ]] || tmp=/tmp
work=$(mktemp -d "$tmp/quarvel-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/generated
mkdir -p "$out"

# --- Fixtures: MRT's and GDAL's stand-ins, MODIS-like tiles ---
mrt=$work/MRT/bin
mkdir -p "$mrt" "$work/MRT/data" "$work/GDAL/bin" "$work/tiles"
cp "$mrt_bin/resample" "$mrt_bin/mrtmosaic" "$mrt/"
touch "$work/MRT/data/datum.txt" "$work/MRT/data/spheroid.txt"
cp "$gdal_bin"/gdal* "$work/GDAL/bin/"
# quarvel-batch run from a folder of its own, with the quarvel-warp the GDAL engine's jobs name
# beside it: the scripts name it as @TMP@/bin/quarvel-warp.
mkdir -p "$work/bin"
cp "$batch" "$(dirname "$batch")/quarvel-warp" "$work/bin/"
batch=$work/bin/quarvel-batch
tile() { # NAME KIND H: a small tile of KIND at horizontal tile H
    "$make_tile" --output "$work/tiles/$1" --kind "$2" --h "$3" --v 2 --size 4 >/dev/null ||
        { echo "golden: make-modis-tile failed" >&2; exit 1; }
}
tile h20.hdf mod09q1 20
tile h21.hdf mod09q1 21
tile mod13.hdf mod13q1 20
head -c 2000 "$work/tiles/h20.hdf" >"$work/tiles/truncated.hdf"

fresh() { rm -rf "$src"; mkdir -p "$src"; }
# granule FOLDER NAME [TILE]: a copy of TILE (h20.hdf unless named) at src/FOLDER/NAME.
granule() { mkdir -p "$src/$1"; cp "$work/tiles/${3:-h20.hdf}" "$src/$1/$2"; }

# The folders of the engine cases: names that cmd, sh or MRT's parameter reader handle apart.
awkward_tree() { # ENGINE
    fresh
    granule "week 01" MOD09Q1.A2009001.h20v02.005.hdf
    granule "week 01" "MOD09Q1.A2009001.h21v02 (copy) 50%!é.hdf" h21.hdf
    for folder in "a(b)" "c,d" "50% wow!" "x=y"; do
        granule "$folder" MOD09Q1.A2009001.h20v02.005.hdf
    done
    granule "Süd" MOD09Q1.A2009001.h20v02.005.hdf
    granule "Süd" MOD09Q1.A2009001.h21v02.005.hdf h21.hdf
    if [ "$1" != mrt ]; then
        granule "Süd" "MOD09Q1.A2009001.h22v02,b=c.hdf" h21.hdf
    fi
}
simple_tree() {
    fresh
    granule week01 MOD09Q1.A2009001.h20v02.005.hdf
    granule week01 MOD09Q1.A2009001.h21v02.005.hdf h21.hdf
}

# run_case NAME ARGUMENT...: runs quarvel-batch from $root with the arguments and keeps, under
# generated/NAME/, the arguments, its stdout, stderr and exit code, and every file of the
# source folder it wrote (files/, listed with their modes in files.txt).
run_case() {
    local name=$1
    shift
    run_program "$name" "$batch" "$@"
}
run_program() {
    local name=$1 program=$2
    shift 2
    local dest=$out/$name
    mkdir -p "$dest"
    touch "$root/started"
    (cd "$root" && "$program" "$@" >"$dest/stdout" 2>"$dest/stderr" </dev/null)
    echo $? >"$dest/exit-code"
    printf '%s\n' "$@" >"$dest/arguments"
    [ -d "$src" ] || return 0
    (
        cd "$src" || exit 1
        find . -type f -newer "$root/started" -printf '%m %P\n' | sort >"$dest/files.txt"
        if [ -s "$dest/files.txt" ]; then
            mkdir -p "$dest/files"
            find . -type f -newer "$root/started" -print0 | xargs -0 cp --parents -t "$dest/files"
        else
            rm "$dest/files.txt"
        fi
    )
}

mrt_args=(--source src --mrt "$mrt" --product MOD09Q1 --bands "1 0 1")
gdal_args=(--source src --engine gdal --gdal "$work/GDAL/bin" --product MOD09Q1 --bands "1 0 1")
aoi=(--north 45 --west 22 --south 41 --east 25)

usage_cases() {
    # --- The usage texts ---
    run_case usage/help --help
    run_case usage/version --version
    if [ -n "$window" ]; then
        QT_QPA_PLATFORM='' run_program usage/window-version "$window" --version
        QT_QPA_PLATFORM='' run_program usage/window-help "$window" --help
    fi
}

# --- Every engine, dialect and mode, on awkward names ---
engine_cases() { # ENGINE
    local engine=$1 mode args mosaic modes=(granule mosaic)
    case $engine in
    mrt) args=("${mrt_args[@]}") ;;
    gdal) args=("${gdal_args[@]}") ;;
    # GDAL's own warper: its mosaics are the gdal engine's, step for step.
    *) args=("${gdal_args[@]}" --engine "$engine") modes=(granule) ;;
    esac
    for mode in "${modes[@]}"; do
        mosaic=()
        [ "$mode" = mosaic ] && mosaic=(--mosaic)
        awkward_tree "$engine"
        run_case "scripts/$engine-sh-$mode-albers" "${args[@]}" "${mosaic[@]}" --script sh \
            --projection albers --pixel-size 250
        awkward_tree "$engine"
        run_case "scripts/$engine-sh-$mode-geographic-aoi" "${args[@]}" "${mosaic[@]}" \
            --script sh --projection geographic --pixel-size 0.002083 "${aoi[@]}"
        awkward_tree "$engine"
        run_case "scripts/$engine-sh-$mode-sinusoidal-aoi-keep" "${args[@]}" "${mosaic[@]}" \
            --script sh --projection sinusoidal --pixel-size 231.656358 "${aoi[@]}" \
            --keep-intermediate
        # The batch script as a build off Windows writes it.
        awkward_tree "$engine"
        run_case "scripts/$engine-batch-$mode-albers" "${args[@]}" "${mosaic[@]}" \
            --script batch --projection albers --pixel-size 250
        awkward_tree "$engine"
        run_case "slurm/$engine-$mode" "${args[@]}" "${mosaic[@]}" --script slurm \
            --slurm-partition short --slurm-time 1:00:00 --slurm-mem 2G --slurm-max-running 50
    done
}

run_cases() {
    simple_tree
    run_case slurm/defaults "${mrt_args[@]}" --script slurm

    # --- What the runner writes: records, logs, outputs, the summary ---
    simple_tree
    run_case run/granule "${mrt_args[@]}" --script sh --run --jobs 1
    run_case run/granule-resumed "${mrt_args[@]}" --script sh --run --jobs 1
    run_case slurm/nothing-left "${mrt_args[@]}" --script slurm
    simple_tree
    run_case run/mosaic "${mrt_args[@]}" --script sh --mosaic --run --jobs 1
    simple_tree
    STANDIN_FAIL_INPUT=h21v02 run_case run/job-failed "${mrt_args[@]}" --script sh --run --jobs 1
    run_case run/status "${mrt_args[@]}" --script sh --status
    simple_tree
    run_case run/quiet "${mrt_args[@]}" --script sh --run --jobs 1 --quiet
    simple_tree
    run_case run/no-mrt --source src --mrt "$work/no MRT" --product MOD09Q1 --bands "1 0 1" \
        --script sh --run
}

layer_and_usage_error_cases() {
    # --- Layers read from the granules ---
    simple_tree
    run_case layers/list --source src --list-layers
    run_case layers/by-name --source src --mrt "$mrt" --layers sur_refl_b01,sur_refl_qc_250m \
        --script sh
    run_case layers/band-count-from-file --source src --mrt "$mrt" --bands "1 1" --script sh
    fresh
    run_case layers/list-no-granule --source src --list-layers

    # --- Usage errors ---
    simple_tree
    run_case usage-error/no-source --mrt "$mrt"
    run_case usage-error/unknown-option "${mrt_args[@]}" --frobnicate
    run_case usage-error/script-type "${mrt_args[@]}" --script cmd
    run_case usage-error/projection "${mrt_args[@]}" --projection mercator
    run_case usage-error/jobs-zero "${mrt_args[@]}" --run --jobs 0
    run_case usage-error/jobs-not-number "${mrt_args[@]}" --run --jobs x
    run_case usage-error/running-option-without-run "${mrt_args[@]}" --jobs 2
    run_case usage-error/job-timeout "${mrt_args[@]}" --run --job-timeout 0
    run_case usage-error/layers-and-bands --source src --layers sur_refl_b01 --bands 1
    run_case usage-error/unknown-layer --source src --layers sur_refl_b09
    run_case usage-error/settings-file-alone "${mrt_args[@]}" --settings-file x.ini
    run_case usage-error/empty-source --source= --mrt "$mrt"
}

warning_cases() {
    # --- One case per kind of warning ---
    simple_tree
    run_case warning/band-pattern-longer "${mrt_args[@]/1 0 1/1 0 1 1}" --script sh
    run_case warning/strict "${mrt_args[@]/1 0 1/1 0 1 1}" --script sh --strict
    simple_tree
    run_case warning/no-resample --source src --mrt "$work/MRT/data" --product MOD09Q1 \
        --bands "1 0 1" --script sh
    mkdir -p "$work/resample only/bin" "$work/resample only/data"
    cp "$mrt/resample" "$work/resample only/bin/"
    touch "$work/resample only/data/datum.txt" "$work/resample only/data/spheroid.txt"
    simple_tree
    run_case warning/no-mrtmosaic --source src --mrt "$work/resample only/bin" --product MOD09Q1 \
        --bands "1 0 1" --script sh --mosaic
    mkdir -p "$work/no tables/bin"
    cp "$mrt/resample" "$mrt/mrtmosaic" "$work/no tables/bin/"
    simple_tree
    run_case warning/no-data-tables --source src --mrt "$work/no tables/bin" --product MOD09Q1 \
        --bands "1 0 1" --script sh
    simple_tree
    mkdir -p "$src/week02"
    run_case warning/folder-without-granules "${mrt_args[@]}" --script sh
    simple_tree
    granule "c" "MOD09Q1.A2009001.h20v02,x=1#2\$(y).hdf"
    run_case warning/granule-name-mrt-cannot-read "${mrt_args[@]}" --script batch
    simple_tree
    granule "c" "MOD09Q1.A2009001.h20v02:1.hdf"
    run_case warning/granule-name-colon-sh "${mrt_args[@]}" --script sh
    simple_tree
    run_case refusal/pixel-size-not-number "${mrt_args[@]}" --script sh --pixel-size 25O
    simple_tree
    run_case warning/corners-beyond-range "${mrt_args[@]}" --script sh --north 95 --west -200 \
        --south 41 --east 25
    simple_tree
    run_case refusal/albers-not-number "${mrt_args[@]}" --script sh --projection albers \
        --central-meridian 1O --standard-parallel-1 x
    simple_tree
    granule week01 week01_mos_b1.hdf
    run_case warning/file-named-like-mosaic "${mrt_args[@]}" --script sh --mosaic
    simple_tree
    ln -s week01 "$src/latest"
    run_case warning/folder-reached-twice "${mrt_args[@]}" --script sh
    simple_tree
    granule . MOD09Q1.A2009001.h20v02.005.hdf
    run_case warning/granules-in-source-folder "${mrt_args[@]}" --script sh
    simple_tree
    printf '[Keys]\nScriptType=cmd\nMODType=MOD09Q1\nBands=1 0 1\n' >"$root/stored.ini"
    run_case warning/stored-script-type "${mrt_args[@]}" --from-settings --settings-file stored.ini
    simple_tree
    cp "$work/tiles/truncated.hdf" "$src/week01/MOD09Q1.A2009001.h22v02.005.hdf"
    run_case warning/granule-cannot-be-read "${mrt_args[@]}" --script sh
    fresh
    granule week01 MOD09Q1.A2009001.h20v02.005.hdf
    granule week01 MOD13Q1.A2009001.h21v02.005.hdf mod13.hdf
    run_case warning/folder-of-mixed-products "${mrt_args[@]}" --script sh
    run_case warning/mosaic-of-different-grids "${mrt_args[@]}" --script sh --mosaic
    simple_tree
    run_case warning/gdal-programs-missing --source src --engine gdal --gdal "$work/no GDAL" \
        --product MOD09Q1 --bands "1 0 1" --script sh --mosaic
    simple_tree
    run_case warning/pixel-size-implausible "${mrt_args[@]}" --script sh --projection geographic \
        --pixel-size 250
    simple_tree
    run_case warning/west-beyond-east "${mrt_args[@]}" --script sh --projection geographic \
        --pixel-size 0.01 --north 45 --west 25 --south 41 --east 22
    simple_tree
    run_case warning/band-pattern-not-digits "${mrt_args[@]/1 0 1/1 x 1}" --script sh
    simple_tree
    granule week01 MOD09Q1.A2009009.h20v02.005.hdf
    run_case warning/mosaic-of-several-dates "${mrt_args[@]}" --script sh --mosaic
    simple_tree
    run_case warning/gdal-bands-the-granule-lacks "${gdal_args[@]/1 0 1/1 0 1 0 1}" --script sh
}

refusal_cases() {
    # --- One case per kind of refusal ---
    # quarvel-batch without the quarvel-warp its GDAL engine runs beside it.
    mkdir -p "$work/alone"
    cp "$batch" "$work/alone/"
    simple_tree
    run_program refusal/gdal-without-quarvel-warp "$work/alone/quarvel-batch" "${gdal_args[@]}" \
        --script sh
    fresh
    granule week01 a.hdf
    granule week01 A.hdf
    run_case refusal/name-clash "${mrt_args[@]}" --script sh
    fresh
    granule week01 "a(1).hdf"
    granule week01 "a_1_.hdf"
    run_case refusal/outputs-clash-as-mrt-writes-them "${mrt_args[@]}" --script sh
    simple_tree
    ln -s .. "$src/.quarvel"
    run_case refusal/records-folder-is-a-link "${mrt_args[@]}" --script sh --run
    simple_tree
    run_case refusal/no-band-selected "${mrt_args[@]/1 0 1/0 0 0}" --script sh
    fresh
    granule week01 "MOD09Q1.$(printf 'x%.0s' {1..240}).hdf"
    run_case refusal/name-too-long "${mrt_args[@]}" --script sh
    simple_tree
    granule 'say "hi"' MOD09Q1.A2009001.h20v02.005.hdf
    run_case refusal/name-a-script-cannot-carry "${mrt_args[@]}" --script sh
    simple_tree
    run_case refusal/control-character-in-bands --source src --mrt "$mrt" --product MOD09Q1 \
        --bands $'1 0\n1' --script sh
    simple_tree
    ln -s "$work/elsewhere.prm" "$src/week01/files.prm"
    run_case refusal/link-where-a-file-goes "${mrt_args[@]}" --script sh
    simple_tree
    mkfifo "$src/week01/files.prm"
    run_case refusal/pipe-where-a-file-goes "${mrt_args[@]}" --script sh
    simple_tree
    printf 'pid 1 on golden-host since 2000-01-01 00:00:00 UTC\n' >"$src/.quarvel.lock"
    # This shell holds the lock, as a run working on the folder would.
    exec 9<"$src/.quarvel.lock"
    flock 9
    run_case refusal/folder-held-by-another-run "${mrt_args[@]}" --script sh
    flock -u 9
    exec 9<&-
    fresh
    granule week01 MOD09Q1.A2009001.h20v02.005.hdf truncated.hdf
    run_case refusal/gdal-layers-cannot-be-read --source src --engine gdal --gdal "$work/GDAL/bin" \
        --product MOD09Q1 --bands "1 0 1" --script sh
}

# Each group of cases in a folder of its own (written as @TMP@ like the shared one), all at once.
group=0
for cases_of in usage_cases "engine_cases mrt" "engine_cases gdal" "engine_cases gdalwarp" run_cases \
    layer_and_usage_error_cases warning_cases refusal_cases; do
    group=$((group + 1))
    (
        root=$work/g$group src=$work/g$group/src
        mkdir -p "$root"
        $cases_of
    ) &
done
# What a run on Windows writes, from the core on a folder held in memory.
"$golden_windows" "$out/windows" || exit 1
wait

# Every text as stored: no temporary folder, no fingerprint or time of this run.
find "$out" -type f -print0 | xargs -0 sed -i -e "s|$work/g[0-9][0-9]*|@TMP@|g" -e "s|$work|@TMP@|g" \
    -e 's/fingerprint [0-9a-f]\{16\}/fingerprint @FINGERPRINT@/g' \
    -e 's/^output \([0-9][0-9]*\) -\{0,1\}[0-9][0-9]* /output \1 @MTIME@ /' \
    -e 's/^\(granule\|error\)\t\([^\t]*\t[0-9]*\)\t-\{0,1\}[0-9][0-9]*\t/\1\t\2\t@MTIME@\t/'
sed -i -e 's/[0-9][0-9]*\(\.[0-9]\)\{0,1\} s\b/@SECONDS@ s/g' \
    -e 's/[0-9][0-9]* min @SECONDS@ s/@MINUTES@ min @SECONDS@ s/g' "$out"/run/*/stdout

# --- Compare, or update ---
if [ "${QUARVEL_UPDATE_GOLDENS:-}" = 1 ]; then
    rm -rf "$cases"
    cp -R "$out" "$cases"
    echo "golden: $(find "$cases" -type f | wc -l) files written under $cases"
    exit 0
fi

# The first line where two files part, with both versions of it.
first_difference() { # EXPECTED ACTUAL
    awk -v expected="$1" -v actual="$2" 'BEGIN {
        for (n = 1; ; n++) {
            a = (getline e < expected) > 0
            b = (getline g < actual) > 0
            if (!a && !b) { print "    (they differ only in their last line end)"; exit }
            if (!a || !b || e != g) {
                printf "    line %d\n    expected: %s\n    actual:   %s\n", n,
                    a ? e : "<end of file>", b ? g : "<end of file>"
                exit
            }
        }
    }'
}
only_in() { # TREE LINE: the path under TREE of diff's "Only in TREE/FOLDER: NAME"
    local rest=${2#"Only in $1"}
    rest=${rest#/}
    printf '%s/%s' "${rest%%: *}" "${rest#*: }"
}
failed=0
while IFS= read -r line; do
    failed=1
    case "$line" in
    "Files $cases/"*)
        relative=${line#"Files $cases/"}
        relative=${relative%%" and $out/"*}
        printf 'golden: %s: %s differs\n' "$(cut -d/ -f1-2 <<<"$relative")" \
            "$(cut -d/ -f3- <<<"$relative")"
        first_difference "$cases/$relative" "$out/$relative"
        ;;
    "Only in $out"*) printf 'golden: new, not stored: %s\n' "$(only_in "$out" "$line")" ;;
    "Only in $cases"*) printf 'golden: stored, no longer written: %s\n' "$(only_in "$cases" "$line")" ;;
    *) printf 'golden: %s\n' "$line" ;;
    esac
done < <(diff -rq "$cases" "$out")
if [ "$failed" -ne 0 ]; then
    echo "golden: outputs differ from tests/golden/cases; if the change is meant, regenerate" \
        "with QUARVEL_UPDATE_GOLDENS=1 ctest -R golden and review the diff" >&2
    exit 1
fi
echo "golden: $(find "$out" -type f | wc -l) files as stored"
