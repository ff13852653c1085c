#!/bin/sh
# quarvel-batch --list-layers and --layers as a user runs them, on a real tile.
# check-layers-cli.sh QUARVEL_BATCH TILE
set -eu
program=$1
tile=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source/2009-001"
cp "$tile" "$work/source/2009-001/"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$program" --source "$work/source" --list-layers >"$work/out" 2>"$work/err" ||
    fail "--list-layers exited with $?: $(cat "$work/err")"
tab=$(printf '\t')
grid=MOD_Grid_250m_Surface_Reflectance
cat >"$work/expected" <<END
1${tab}sur_refl_b01${tab}${grid}${tab}int16${tab}240x240
2${tab}sur_refl_b02${tab}${grid}${tab}int16${tab}240x240
3${tab}sur_refl_qc_250m${tab}${grid}${tab}uint16${tab}240x240
4${tab}sur_refl_state_250m${tab}${grid}${tab}uint16${tab}240x240
END
diff "$work/expected" "$work/out" >&2 || fail "--list-layers printed other lines"

code=0
"$program" --source "$work/source" --layers sur_refl_b01,nope >/dev/null 2>"$work/err" || code=$?
[ "$code" -eq 2 ] || fail "an unknown layer exited with $code, not 2"
first=$(head -n 1 "$work/err")
want='quarvel-batch: --layers: the granule has no layer "nope"; its layers are "sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m", "sur_refl_state_250m"'
[ "$first" = "$want" ] || fail "unknown layer said: $first"

code=0
"$program" --source "$work/empty" --list-layers >/dev/null 2>"$work/err" || code=$?
[ "$code" -eq 2 ] || fail "a missing folder exited with $code, not 2"

"$program" --source "$work/source" --mrt /opt/mrt/bin --script sh \
    --layers sur_refl_b02,sur_refl_state_250m >/dev/null 2>&1 ||
    fail "--layers run failed"
grep -q 'SPECTRAL_SUBSET = (0 1 0 1)' "$work/source/2009-001/"*.prm ||
    fail "the parameter file does not select layers 2 and 4"
echo "layers on the command line: ok"
