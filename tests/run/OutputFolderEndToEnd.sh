#!/usr/bin/env bash
# An output folder on real folders, against the stand-in MRT programs: a run with --output
# leaves the source tree's listing and bytes as they were, and writes under the output folder
# the same outputs a run without it writes beside the granules; through the runner and through
# the written sh script, in both modes, and --status and a resumed run read the records there.
#
# usage: OutputFolderEndToEnd.sh QUARVEL_BATCH STANDIN_RESAMPLE STANDIN_MRTMOSAIC
set -u

batch=$1
resample=$2
mrtmosaic=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-output-XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=../EndToEndCases.sh
source "$(dirname "$0")/../EndToEndCases.sh"
install_standin_mrt "$resample" "$mrtmosaic"
export STANDIN_BAND_COUNT=3
unset STANDIN_FAIL_INPUT STANDIN_DELAY_MS STANDIN_LOG

folders=("week 02" "a(b)" "plain")
granules=(MOD09Q1.A2009001.h20v02.005.hdf MOD09Q1.A2009001.h21v02.005.hdf)

# A fresh tree of granules at FOLDER.
make_tree() {
    rm -rf "$1"
    for f in "${folders[@]}"; do
        mkdir -p "$1/$f"
        for g in "${granules[@]}"; do printf '%s\n' "$g" >"$1/$f/$g"; done
    done
}

# Every entry's kind, path, size, mode and bytes.
snapshot() {
    (cd "$1" && find . -printf '%y %p %s %m\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# The GeoTIFFs under FOLDER, by path, each with its checksum.
outputs_of() {
    (cd "$1" && find . -name '*.tif' -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

quarvel() { # SOURCE ARGS...
    local source=$1
    shift
    "$batch" --source "$source" --mrt "$mrt" --product MOD09Q1 --bands "1 0 1" --script sh "$@"
}

for mode in granule mosaic; do
    extra=()
    [ "$mode" = mosaic ] && extra=(--mosaic)

    begin "runner-$mode"
    make_tree "$work/src"
    make_tree "$work/beside"
    before=$(snapshot "$work/src")
    rm -rf "$work/out"
    quarvel "$work/beside" "${extra[@]}" --run --quiet >"$work/beside.txt" 2>&1 ||
        fail "the run beside the granules failed: $(cat "$work/beside.txt")"
    quarvel "$work/src" "${extra[@]}" --output "$work/out" --run --quiet >"$work/out.txt" 2>&1 ||
        fail "the run with --output failed: $(cat "$work/out.txt")"
    [ "$(snapshot "$work/src")" = "$before" ] || fail "the source tree changed"
    [ -n "$(outputs_of "$work/out")" ] || fail "no outputs under the output folder"
    [ "$(outputs_of "$work/out")" = "$(outputs_of "$work/beside")" ] ||
        fail "the outputs differ: $(diff <(outputs_of "$work/beside") <(outputs_of "$work/out"))"
    [ -d "$work/out/.quarvel" ] || fail "no job records in the output folder"
    # The records are found there: --status counts them, a second run has nothing left.
    quarvel "$work/src" "${extra[@]}" --output "$work/out" --status >"$work/status.txt" 2>&1
    grep -Eq '^[0-9]+ jobs: ([0-9]+) done, 0 failed, 0 not run' "$work/status.txt" ||
        fail "status: $(cat "$work/status.txt")"
    quarvel "$work/src" "${extra[@]}" --output "$work/out" --run >"$work/again.txt" 2>&1
    grep -Eq '^[0-9]+ jobs: 0 succeeded, 0 failed, [0-9]+ done before' "$work/again.txt" ||
        fail "the second run did not resume: $(cat "$work/again.txt")"
    [ "$(snapshot "$work/src")" = "$before" ] || fail "the source tree changed on the second run"
    end

    begin "script-$mode"
    make_tree "$work/src"
    before=$(snapshot "$work/src")
    rm -rf "$work/out"
    quarvel "$work/src" "${extra[@]}" --output "$work/out" >"$work/out.txt" 2>&1 ||
        fail "writing the script failed: $(cat "$work/out.txt")"
    script=$(ls "$work/out"/'!process-modis'*.sh 2>/dev/null | head -n 1)
    if [ -z "$script" ]; then
        fail "no script in the output folder"
    else
        (cd "$work/out" && PATH="$mrt:$PATH" MRT_DATA_DIR="$work/MRT tools/data" sh "$script") \
            >"$work/script.txt" 2>&1 || fail "the script failed: $(tail -n 5 "$work/script.txt")"
    fi
    [ "$(snapshot "$work/src")" = "$before" ] || fail "the script changed the source tree"
    [ "$(outputs_of "$work/out")" = "$(outputs_of "$work/beside")" ] ||
        fail "the script's outputs differ: $(diff <(outputs_of "$work/beside") <(outputs_of "$work/out"))"
    end
done

begin refusals
make_tree "$work/src"
before=$(snapshot "$work/src")
quarvel "$work/src" --output "$work/src/out" >"$work/out.txt" 2>&1 &&
    fail "an output folder inside the source folder was taken"
grep -q "inside the source folder" "$work/out.txt" || fail "inside: $(cat "$work/out.txt")"
: >"$work/afile"
quarvel "$work/src" --output "$work/afile" >"$work/out.txt" 2>&1 && fail "a file was taken"
grep -q "is a file" "$work/out.txt" || fail "file: $(cat "$work/out.txt")"
quarvel "$work/src" --output "$work/out" --compress zstd >"$work/out.txt" 2>&1 &&
    fail "MRT took --compress"
grep -q "uncompressed GeoTIFFs only" "$work/out.txt" || fail "mrt: $(cat "$work/out.txt")"
[ "$(snapshot "$work/src")" = "$before" ] || fail "a refused run changed the source tree"
end

echo "output folder end-to-end: $passed passed, $failures failed"
[ "$failures" = 0 ]
