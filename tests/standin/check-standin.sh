#!/usr/bin/env bash
# The stand-ins must refuse what MRT refuses, or the end-to-end cases prove nothing. Each row
# feeds one parameter file (or mosaic list) to the native stand-in and checks the exit code,
# the output file and the record in the log.
#
#   check-standin.sh STANDIN_BIN WORK_DIR [RUNNER]
#
# With RUNNER (wine) the Windows builds are checked.
set -euo pipefail
shopt -s lastpipe # rows read their file from a pipe and count failures here
export LC_ALL=C.UTF-8
bin=$(cd "$1" && pwd)
work=$2
runner=${3:-}

program() {
    local name=$1
    shift
    if [ -n "$runner" ]; then
        "$runner" "$bin/$name.exe" "$@"
    else
        "$bin/$name" "$@"
    fi
}
rm -rf "$work"
mkdir -p "$work"
cd "$work"
: >in.hdf
: >"in put.hdf"
export STANDIN_LOG="$work/standin.log" STANDIN_BAND_COUNT=3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A well-formed file; rows change one thing of it.
good() {
    printf '%s\n' \
        'INPUT_FILENAME = in.hdf' \
        'SPECTRAL_SUBSET = (1 0 1)' \
        'SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG' \
        'SPATIAL_SUBSET_UL_CORNER = ( 60 30 )' \
        'SPATIAL_SUBSET_LR_CORNER = ( 50 40 )' \
        'OUTPUT_FILENAME = out.tif' \
        'RESAMPLING_TYPE = NEAREST_NEIGHBOR' \
        'OUTPUT_PROJECTION_TYPE = GEO' \
        'OUTPUT_PROJECTION_PARAMETERS = ( ' \
        '  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )' \
        'DATUM = WGS84' \
        'OUTPUT_PIXEL_SIZE = 0.002'
}

# row NAME EXPECTED_EXIT EXPECTED_OUTPUT MESSAGE_PART < parameter file
row() {
    local name=$1 want=$2 output=$3 message=$4
    rm -f ./*.tif
    cat >"$name.prm"
    local rc=0
    program resample -p "$name.prm" -g "$work/resample.log" >"$name.out" 2>&1 || rc=$?
    [ "$rc" -eq "$want" ] || fail "$name: exit $rc, not $want ($(cat "$name.out"))"
    if [ -n "$output" ]; then
        [ -f "$output" ] || fail "$name: no output $output"
    elif compgen -G '*.tif' >/dev/null; then
        fail "$name: wrote an output although it failed"
    fi
    grep -qF -- "$message" "$name.out" || fail "$name: message \"$(cat "$name.out")\" lacks \"$message\""
    tail -n 1 "$STANDIN_LOG" | grep -q "^resample	$want	" || fail "$name: no record with exit $want"
}

good | row Accepted 0 out.tif "in.hdf -> out.tif"
good | sed 's/^OUTPUT_FILENAME.*/OUTPUT_FILENAME = "o u t.tif"/' |
    row BlanksOfTifBecomeUnderscores 0 o_u_t.tif "o_u_t.tif"
good | sed 's/^INPUT_FILENAME.*/input_filename = "in put.hdf"/; s/^DATUM/datum/' |
    row KeywordsIgnoreCaseAndQuotesKeepBlanks 0 out.tif "in put.hdf"
good | sed 's/^SPECTRAL_SUBSET.*/SPECTRAL_SUBSET = ( 1,0,\n 1 ) # three bands/' |
    row ListOverLinesWithCommasAndComment 0 out.tif "out.tif"
good | sed 's/^INPUT_FILENAME.*/INPUT_FILENAME = in put.hdf/' |
    row UnquotedBlankSplitsTheName 1 "" "unknown keyword \"put.hdf\""
good | sed 's/^OUTPUT_FILENAME.*/OUTPUT_FILENAME = a(b)_res.tif/' |
    row UnquotedBracketIsAToken 1 "" "unknown keyword"
good | sed 's/^INPUT_FILENAME.*/INPUT_FILENAME = u=v.hdf/' |
    row UnquotedEqualsIsAToken 1 "" "unknown keyword"
good | sed 's/^DATUM/DATUMS/' | row UnknownKeyword 1 "" "unknown keyword \"DATUMS\""
good | grep -v '^OUTPUT_FILENAME' | row MissingOutput 1 "" "missing required field OUTPUT_FILENAME"
good | grep -v '^OUTPUT_PIXEL_SIZE' | row MissingPixelSize 1 "" "missing required field OUTPUT_PIXEL_SIZE"
good | sed 's/^SPECTRAL_SUBSET.*/SPECTRAL_SUBSET = (1 0)/' |
    row SubsetShorterThanBandCount 1 "" "spectral subset has 2 entries, the input has 3 bands"
good | sed 's/^INPUT_FILENAME.*/INPUT_FILENAME = missing.hdf/' |
    row MissingInput 1 "" "input file does not exist"
good | head -c -1 | row LastLineWithoutLineEnd 1 "" "Invalid field"
{
    printf '\xEF\xBB\xBF'
    good
} | row ByteOrderMark 1 "" "Invalid field"
good | sed 's/^OUTPUT_PROJECTION_PARAMETERS.*/OUTPUT_PROJECTION_PARAMETERS = ( 0.0 )/; /^  0.0/d' |
    row TooFewProjectionParameters 1 "" "OUTPUT_PROJECTION_PARAMETERS takes 15 values"

grep -q '^resample -p Accepted.prm$' resample.log || fail "resample did not write to its -g log"

# mosaic NAME EXPECTED_EXIT SUBSET < list
mosaic() {
    local name=$1 want=$2 subset=$3
    rm -f mos.hdf
    cat >"$name.list"
    local rc=0
    program mrtmosaic -i "$name.list" -s "$subset" -o mos.hdf >"$name.out" 2>&1 || rc=$?
    [ "$rc" -eq "$want" ] || fail "$name: exit $rc, not $want ($(cat "$name.out"))"
    if [ "$want" -eq 0 ]; then
        [ -f mos.hdf ] || fail "$name: no mosaic written"
    else
        [ ! -f mos.hdf ] || fail "$name: wrote a mosaic although it failed"
    fi
}

printf 'in.hdf\r\n"in put.hdf"\r\n' | mosaic PlainAndQuotedLines 0 "1 0 0"
printf 'in.hdf trailing words\n' | mosaic UnquotedLineEndsAtBlank 0 "0 1 0"
printf 'in put.hdf\n' | mosaic UnquotedBlankNameIsCut 1 "1 0 0"
printf 'in.hdf\nmissing.hdf\n' | mosaic MissingListedFile 1 "1 0 0"
: | mosaic EmptyList 1 "1 0 0"
printf 'in.hdf\n' | mosaic SubsetOfWrongLength 1 "1 0 0 0"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "stand-ins: passed"
