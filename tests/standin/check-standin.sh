#!/usr/bin/env bash
# The stand-ins must read what MRT 4.1 reads and refuse what it refuses, or the end-to-end
# cases prove nothing. Each row of the table below writes one parameter file (resample) or
# input list (mrtmosaic) into a fresh folder holding the fixture, runs the program there and
# checks its exit code and the files it left: exactly the ones listed, nothing else.
#
#   check-standin.sh STANDIN_BIN WORK_DIR [RUNNER]
#
# With RUNNER (wine) the Windows builds are checked, and rows marked posix are left out.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$(cd "$1" && pwd)
work=$2
runner=${3:-}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export STANDIN_LOG="$work/standin.log" STANDIN_BAND_COUNT=3 MRTDATADIR="$work/data/"
export CHECK_NAME=in
unset MRT_DATA_DIR STANDIN_LAYERS CHECK_UNDEFINED
: >"$STANDIN_LOG"

failures=0
fail() {
    echo "FAIL [$row_name]: $*" >&2
    failures=$((failures + 1))
}

records() { wc -l <"$STANDIN_LOG"; }

# Runs a stand-in in the current folder. Wine now and then fails to start a program; a launch
# that left no record never ran, so it is tried again.
program() {
    local name=$1
    shift
    if [ -z "$runner" ]; then
        "$bin/$name" "$@"
        return
    fi
    local attempt rc before
    for attempt in 1 2 3; do
        before=$(records)
        rc=0
        "$runner" "$bin/$name.exe" "$@" || rc=$?
        [ "$(records)" = "$before" ] || return "$rc"
        echo "retrying $name: attempt $attempt never started" >&2
    done
    return "$rc"
}

# The current folder as an absolute name the program can read (under Wine with "/", which
# the ":" turns into "\\"), and as the program reports it.
here() {
    if [ -n "$runner" ]; then printf 'Z:%s' "$PWD"; else printf '%s' "$PWD"; fi
}
here_reported() {
    if [ -n "$runner" ]; then printf 'Z:%s' "${PWD//\//\\}"; else printf '%s' "$PWD"; fi
}

# Granules with names MRT reads in some places and breaks in others. `mos.hdf` is a file a
# stand-in wrote: its one layer is sur_refl_b03.
fixture() {
    : >in.hdf
    : >"in put.hdf"
    : >" lead.hdf"
    : >in.txt
    mkdir -p "a(b)" "c,d" "x=y" "#1" "sp ace" out
    local d
    for d in "a(b)" "c,d" "x=y" "#1"; do : >"$d/in.hdf"; done
    if [ -z "$runner" ]; then
        mkdir -p "12:00"
        : >"12:00/in.hdf"
    fi
    printf 'STANDIN HDF LAYERS\nsur_refl_b03\n' >mos.hdf
}

trim() {
    local s=$1
    s=${s#"${s%%[![:space:]]*}"}
    printf '%s' "${s%"${s##*[![:space:]]}"}"
}

subset='SPECTRAL_SUBSET = ( 1 0 1 )\n'
rest='SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG\nSPATIAL_SUBSET_UL_CORNER = ( 60 30 )\n'
rest+='SPATIAL_SUBSET_LR_CORNER = ( 50 40 )\nRESAMPLING_TYPE = NEAREST_NEIGHBOR\n'
rest+='OUTPUT_PROJECTION_TYPE = GEO\nOUTPUT_PROJECTION_PARAMETERS = (\n'
rest+=' 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )\n'
rest+='DATUM = WGS84\nOUTPUT_PIXEL_SIZE = 0.002\n'

# The row's text with its shorthands filled in, as printf %b reads it:
#   @IO@ plain input and output lines; @SETTINGS@ = @SUBSET@ (1 0 1) + @REST@; @DIR@ the
#   row's folder as an absolute path. A text that starts with "crlf:" gets CR LF line ends.
row_text() {
    local text=$1 crlf=0
    if [[ $text == crlf:* ]]; then
        crlf=1
        text=${text#crlf:}
    fi
    text=${text//@IO@/'INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = out.tif\n'}
    text=${text//@SETTINGS@/$subset$rest}
    text=${text//@SUBSET@/$subset}
    text=${text//@REST@/$rest}
    text=${text//@DIR@/$(here)}
    if [ "$crlf" = 1 ]; then
        printf '%b' "$text" | sed 's/$/\r/'
    else
        printf '%b' "$text"
    fi
}

# "-NAME" unsets NAME, "NAME=value" sets it; entries separated by ";".
apply_env() {
    local entry
    [ "$1" = - ] && return
    IFS=';' read -ra entries <<<"$1"
    for entry in "${entries[@]}"; do
        if [[ $entry == -* ]]; then unset "${entry#-}"; else export "${entry?}"; fi
    done
}

# Files the row's folder holds besides the fixture, the row's own text and the logs.
new_files() {
    find . -type f ! -name 'row.*' ! -name run.log ! -name resample.log | sed 's|^\./||' |
        grep -vxF -f "$work/fixture.files" | LC_ALL=C sort || true
}

run_row() { # NAME ON PROGRAM ENV EXIT FILES TEXT
    row_name=$1
    local on=$2 name=$3 env=$4 want=$5 files=$6 text=$7
    [ "$on" = posix ] && [ -n "$runner" ] && return
    local dir="$work/rows/$row_name"
    mkdir -p "$dir"
    (
        failures=0
        cd "$dir"
        fixture
        apply_env "$env"
        local file args rc=0
        if [ "$name" = resample ]; then
            file=row.prm
            args=(-p "$file" -g run.log)
        else
            file=row.list
            args=(-i "$file" -s "1 0 1" -o "m(o) s,a=i#c.hdf" -g run.log)
        fi
        row_text "$text" >"$file"
        program "$name" "${args[@]}" >row.out 2>&1 || rc=$?
        [ "$rc" -eq "$want" ] || fail "exit $rc, not $want: $(cat row.out)"
        local expected="" actual
        [ "$files" = - ] || expected=$(tr ';' '\n' <<<"$files" | LC_ALL=C sort)
        actual=$(new_files)
        [ "$expected" = "$actual" ] ||
            fail "files differ (expected vs actual):"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
        tail -n 1 "$STANDIN_LOG" | grep -q "^$name	$want	" || fail "no record with exit $want"
        exit "$failures"
    ) || failures=$((failures + $?))
}

mkdir -p "$work/probe"
(cd "$work/probe" && fixture && find . -type f | sed 's|^\./||') >"$work/fixture.files"

out='out.sur_refl_b01.tif;out.sur_refl_b03.tif'
# The table: name | on (* or posix) | program | environment (-: none) | exit | files (;) | text
while IFS='|' read -r name on prog env want files text; do
    name=$(trim "$name")
    [ -z "$name" ] || [[ $name == \#* ]] && continue
    files=$(trim "$files")
    run_row "$name" "$(trim "$on")" "$(trim "$prog")" "$(trim "$env")" "$(trim "$want")" \
        "${files//@OUT@/$out}" "$(trim "$text")"
done <<'ROWS'
# Keywords and layout of a parameter file
Accepted                    | *     | resample | -  | 0  | @OUT@ | @IO@@SETTINGS@
KeywordsIgnoreCase          | *     | resample | -  | 0  | @OUT@ | input_filename = in.hdf\nOutput_FileName = out.tif\nspectral_subset = ( 1 0 1 )\n@REST@
UnknownKeywordIsFatal       | *     | resample | -  | 11 | -     | @IO@@SETTINGS@DATUMS = WGS84\n
ByteOrderMarkMakesUnknown   | *     | resample | -  | 11 | -     | \xEF\xBB\xBF@IO@@SETTINGS@
ValuesRunOverLines          | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME =\n  in.hdf\nOUTPUT_FILENAME = out.tif\nSPECTRAL_SUBSET = (\n 1\n 0\n 1\n)\n@REST@
CrLfLineEnds                | *     | resample | -  | 0  | @OUT@ | crlf:@IO@@SETTINGS@
LastLineWithoutEndIsLost    | *     | resample | -  | 26 | -     | INPUT_FILENAME = in.hdf\n@SETTINGS@OUTPUT_FILENAME = out.tif
FirstOfTwoKeywordsWins      | *     | resample | -  | 0  | @OUT@ | @IO@OUTPUT_FILENAME = other.tif\n@SETTINGS@
SettingAfterBracketIsLost   | *     | resample | -  | 26 | -     | INPUT_FILENAME = in.hdf\nSPECTRAL_SUBSET = ( 1 0 1 ) OUTPUT_FILENAME = out.tif\n@REST@
CommentsAnywhere            | *     | resample | -  | 0  | @OUT@ | # settings\nINPUT_FILENAME = in.hdf # granule\nOUTPUT_FILENAME = out.tif#tif\n@SUBSET@@REST@
CommentInsideQuotes         | *     | resample | -  | 29 | -     | INPUT_FILENAME = "#1/in.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
CommasBecomeBlanks          | *     | resample | -  | 0  | @OUT@ | @IO@SPECTRAL_SUBSET = ( 1,0, 1 )\n@REST@
QuotesOnlyForFileNames      | *     | resample | -  | 11 | -     | @IO@OUTPUT_PIXEL_SIZE = "250"\n@SETTINGS@
MissingSetting              | *     | resample | -  | 11 | -     | @IO@@SUBSET@RESAMPLING_TYPE = NEAREST_NEIGHBOR\nOUTPUT_PIXEL_SIZE = 0.002\n
TooFewProjectionParameters  | *     | resample | -  | 11 | -     | @IO@@SUBSET@RESAMPLING_TYPE = NEAREST_NEIGHBOR\nOUTPUT_PROJECTION_TYPE = GEO\nOUTPUT_PROJECTION_PARAMETERS = ( 0.0 )\nOUTPUT_PIXEL_SIZE = 0.002\n
ResamplingShortWordAnyCase  | *     | resample | -  | 0  | @OUT@ | @IO@RESAMPLING_TYPE = bi\n@SETTINGS@
ResamplingCubicConvolution  | *     | resample | -  | 0  | @OUT@ | @IO@RESAMPLING_TYPE = CUBIC_CONVOLUTION\n@SETTINGS@
ResamplingUnknownWord       | *     | resample | -  | 11 | -     | @IO@RESAMPLING_TYPE = LANCZOS\n@SETTINGS@
UnknownProjection           | *     | resample | -  | 11 | -     | @IO@OUTPUT_PROJECTION_TYPE = LAEA\n@SETTINGS@
UnknownDatum                | *     | resample | -  | 11 | -     | @IO@DATUM = ED50\n@SETTINGS@
UtmWithItsZone              | *     | resample | -  | 0  | @OUT@ | @IO@OUTPUT_PROJECTION_TYPE = UTM\nUTM_ZONE = -23\n@SETTINGS@
UtmZoneOutOfRange           | *     | resample | -  | 11 | -     | @IO@OUTPUT_PROJECTION_TYPE = UTM\nUTM_ZONE = 61\n@SETTINGS@
LambertAzimuthalOnItsSphere | *     | resample | -  | 0  | @OUT@ | @IO@OUTPUT_PROJECTION_TYPE = LA\nOUTPUT_PROJECTION_PARAMETERS = ( 6371007.181 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )\nDATUM = NODATUM\n@SETTINGS@
LambertAzimuthalWithADatum  | *     | resample | -  | 62 | -     | @IO@OUTPUT_PROJECTION_TYPE = LA\nOUTPUT_PROJECTION_PARAMETERS = ( 6371007.181 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )\n@SETTINGS@
LambertAzimuthalNoRadius    | *     | resample | -  | 35 | -     | @IO@OUTPUT_PROJECTION_TYPE = LA\nDATUM = NODATUM\n@SETTINGS@
PolarStereographicOnADatum  | *     | resample | -  | 0  | @OUT@ | @IO@OUTPUT_PROJECTION_TYPE = PS\n@SETTINGS@
PolarStereographicNeither   | *     | resample | -  | 35 | -     | @IO@OUTPUT_PROJECTION_TYPE = PS\nDATUM = NODATUM\n@SETTINGS@
AlbersDatumAndAxes          | *     | resample | -  | 62 | -     | @IO@OUTPUT_PROJECTION_TYPE = AEA\nOUTPUT_PROJECTION_PARAMETERS = ( 6378137.0 6356752.3 52 64 45 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )\n@SETTINGS@
AlbersAxesWithoutDatum      | *     | resample | -  | 0  | @OUT@ | @IO@OUTPUT_PROJECTION_TYPE = AEA\nOUTPUT_PROJECTION_PARAMETERS = ( 6378137.0 6356752.3 52 64 45 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )\nDATUM = NODATUM\n@SETTINGS@
# File names in a parameter file
QuotedNameKeepsBlanks       | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = "in put.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
UnquotedNameEndsAtBlank     | *     | resample | -  | 25 | -     | INPUT_FILENAME = in put.hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BlanksInsideQuotesTrimmed   | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = "  in.hdf "\nOUTPUT_FILENAME = " out.tif  "\n@SETTINGS@
LeadingBlankTrimmedAway     | *     | resample | -  | 18 | -     | INPUT_FILENAME = " lead.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
LeadingBlankThroughFolder   | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = "./ lead.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
UnclosedQuote               | *     | resample | -  | 29 | -     | INPUT_FILENAME = "in.hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
CommaInQuotedInput          | *     | resample | -  | 18 | -     | INPUT_FILENAME = "c,d/in.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
EqualsInQuotedInput         | *     | resample | -  | 18 | -     | INPUT_FILENAME = "x=y/in.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BracketsInInput             | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = a(b)/in.hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BracketsInQuotedInput       | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = "a(b)/in.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BracketsInOutput            | *     | resample | -  | 26 | -     | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = a(b)_res.tif\n@SETTINGS@
BracketsInQuotedOutput      | *     | resample | -  | 26 | -     | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = "a(b)_res.tif"\n@SETTINGS@
TifBlanksBecomeUnderscores  | *     | resample | -  | 0  | o_u_t.sur_refl_b01.tif;o_u_t.sur_refl_b03.tif | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = "o u t.tif"\n@SETTINGS@
TifTabsBecomeUnderscores    | *     | resample | -  | 0  | o_u_t.sur_refl_b01.tif;o_u_t.sur_refl_b03.tif | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = "\to\tu t.tif"\n@SETTINGS@
TifInFolderWithBlankFails   | *     | resample | -  | 16 | -     | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = "sp ace/out.tif"\n@SETTINGS@
HdfOutputKeepsBlanks        | *     | resample | -  | 0  | sp ace/o u t.hdf | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = "sp ace/o u t.hdf"\n@SETTINGS@
TifInFolder                 | *     | resample | -  | 0  | out/x.sur_refl_b01.tif;out/x.sur_refl_b03.tif | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = out/x.tif\n@SETTINGS@
AbsoluteNames               | *     | resample | -  | 0  | out/x.sur_refl_b01.tif;out/x.sur_refl_b03.tif | INPUT_FILENAME = "@DIR@/in put.hdf"\nOUTPUT_FILENAME = @DIR@/out/x.tif\n@SETTINGS@
BackslashBecomesSlash       | *     | resample | -  | 0  | out/x.sur_refl_b01.tif;out/x.sur_refl_b03.tif | INPUT_FILENAME = a(b)\\in.hdf\nOUTPUT_FILENAME = out\\x.tif\n@SETTINGS@
ColonOnInputLine            | posix | resample | -  | 18 | -     | INPUT_FILENAME = "12:00/in.hdf"\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
ColonOnOutputLine           | posix | resample | -  | 0  | out\x:y.sur_refl_b01.tif;out\x:y.sur_refl_b03.tif | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = out/x:y.tif\n@SETTINGS@
VariableExpanded            | *     | resample | -  | 0  | @OUT@ | INPUT_FILENAME = $(CHECK_NAME).hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
UndefinedVariable           | *     | resample | -  | 19 | -     | INPUT_FILENAME = $(CHECK_UNDEFINED).hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BadInputExtension           | *     | resample | -  | 25 | -     | INPUT_FILENAME = in.txt\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
BadOutputExtension          | *     | resample | -  | 26 | -     | INPUT_FILENAME = in.hdf\nOUTPUT_FILENAME = out.png\n@SETTINGS@
MissingInput                | *     | resample | -  | 18 | -     | INPUT_FILENAME = missing.hdf\nOUTPUT_FILENAME = out.tif\n@SETTINGS@
# Layers and the spectral subset
SubsetLongerThanLayers      | *     | resample | -  | 0  | @OUT@ | @IO@SPECTRAL_SUBSET = ( 1 0 1 0 0 )\n@REST@
SubsetShorterThanLayers     | *     | resample | -  | 0  | out.sur_refl_b02.tif | @IO@SPECTRAL_SUBSET = ( 0 1 )\n@REST@
SubsetSelectingNothing      | *     | resample | -  | 11 | -     | @IO@SPECTRAL_SUBSET = ( 0 0 0 )\n@REST@
LayersNamedByEnvironment    | *     | resample | STANDIN_LAYERS=250m_NDVI 250m_EVI | 0 | out.250m_NDVI.tif | @IO@@SETTINGS@
LayersOfAStandInFile        | *     | resample | -  | 0  | out.sur_refl_b03.tif | INPUT_FILENAME = mos.hdf\nOUTPUT_FILENAME = out.tif\nSPECTRAL_SUBSET = ( 1 0 0 )\n@REST@
# The MRT data folder
NoDataFolder                | *     | resample | -MRTDATADIR | 1 | -  | @IO@@SETTINGS@
MrtDataDirAlone             | *     | resample | -MRTDATADIR;MRT_DATA_DIR=data | 0 | @OUT@ | @IO@@SETTINGS@
# Mosaic input lists (run with -s "1 0 1" -o "m(o) s,a=i#c.hdf")
ListOneNamePerLine          | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | in.hdf\na(b)/in.hdf\n
ListSeveralNamesPerLine     | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | in.hdf a(b)/in.hdf\n
ListCrLf                    | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | crlf:in.hdf\n"in put.hdf"\n
ListQuotedBlank             | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | "in put.hdf"\n
ListUnquotedBlankSplits     | *     | mrtmosaic | - | 25 | -                | in put.hdf\n
ListHasNoComments           | *     | mrtmosaic | - | 25 | -                | in.hdf # the granule\n
ListOddCharactersWork       | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | c,d/in.hdf\na(b)/in.hdf\nx=y/in.hdf\n#1/in.hdf\n
ListVariableExpanded        | *     | mrtmosaic | - | 0  | m(o) s,a=i#c.hdf | $(CHECK_NAME).hdf\n
ListUndefinedVariable       | *     | mrtmosaic | - | 19 | -                | $(CHECK_UNDEFINED).hdf\n
ListColon                   | posix | mrtmosaic | - | 18 | -                | 12:00/in.hdf\n
ListMissingFile             | *     | mrtmosaic | - | 18 | -                | in.hdf\nmissing.hdf\n
ListEmpty                   | *     | mrtmosaic | - | 18 | -                | \n
ListNoDataFolder            | *     | mrtmosaic | -MRTDATADIR | 1 | -      | in.hdf\n
ROWS

# --- What a table row cannot show: the logs, the records and a mosaic read back ---
row_name=Logs
dir="$work/rows/$row_name"
mkdir -p "$dir"
cd "$dir"
fixture
row_text '@IO@@SETTINGS@' >row.prm
printf 'earlier run\n' >run.log
program resample -p row.prm -g run.log >/dev/null 2>&1 || fail "resample failed"
program resample -p row.prm -g run.log >/dev/null 2>&1 || fail "resample failed"
[ "$(head -n 1 run.log)" = "earlier run" ] || fail "-g did not append to its log"
[ "$(grep -c '^resample -p row.prm -g run.log$' run.log)" = 2 ] ||
    fail "the -g log lacks a block per run: $(cat run.log)"
[ ! -e resample.log ] || fail "resample wrote ./resample.log although -g was given"
program resample -p row.prm >/dev/null 2>&1 || fail "resample without -g failed"
grep -q '^resample -p row.prm$' resample.log || fail "resample without -g did not log to ./resample.log"
printf 'in.hdf\n' >row.list
program mrtmosaic -i row.list -o m.hdf >/dev/null 2>&1 || fail "mrtmosaic without -g failed"
grep -q '^mrtmosaic -i row.list -o m.hdf$' resample.log ||
    fail "mrtmosaic without -g did not log to ./resample.log"

row_name=Records
record=$(tail -n 1 "$STANDIN_LOG")
expected_record="mrtmosaic	0	$(here_reported)	$MRTDATADIR	1 files -> m.hdf	-i	row.list	-o	m.hdf"
[ "$record" = "$expected_record" ] || fail "record \"$record\", not \"$expected_record\""
MRT_DATA_DIR=first program mrtmosaic -i row.list -o m.hdf >/dev/null 2>&1 || fail "mrtmosaic failed"
[ "$(tail -n 1 "$STANDIN_LOG" | cut -f4)" = first ] || fail "MRT_DATA_DIR is not read first"

# The way the written scripts use the two: a mosaic of one layer, resampled with a pattern as
# long as the granule's layers, into a bare name with a blank.
row_name=MosaicReadBack
printf 'in.hdf\n"in put.hdf"\n' >row.list
program mrtmosaic -i row.list -s "0 0 1" -o "w 02_mos_b3.hdf" >/dev/null 2>&1 || fail "mrtmosaic failed"
[ "$(cat "w 02_mos_b3.hdf")" = $'STANDIN HDF LAYERS\nsur_refl_b03' ] ||
    fail "the mosaic does not carry the selected layer: $(cat "w 02_mos_b3.hdf")"
row_text 'INPUT_FILENAME = "w 02_mos_b3.hdf"\nOUTPUT_FILENAME = "w 02_mos_b3_res.tif"\nSPECTRAL_SUBSET = (1 0 0)\n@REST@' >row.prm
program resample -p row.prm >/dev/null 2>&1 || fail "resample of the mosaic failed"
[ -f w_02_mos_b3_res.sur_refl_b03.tif ] || fail "no w_02_mos_b3_res.sur_refl_b03.tif"
[ ! -e w_02_mos_b3_res.tif ] || fail "w_02_mos_b3_res.tif was written"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "stand-ins: passed"
