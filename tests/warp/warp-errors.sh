#!/usr/bin/env bash
# quarvel-warp's failures, case by case: the exit status, a message that names what failed,
# and nothing left under the output's name (nor a temporary file beside it).
#
#   warp-errors.sh QUARVEL_WARP MAKE_MODIS_TILE WORK_DIR
set -uo pipefail
warp=$1
make_tile=$2
work=$3

# shellcheck source=warp-checks.sh
. "$(dirname "$0")/warp-checks.sh"
fresh_folder "$work"
tile="$work/MOD09Q1.A2009001.h19v04.005.2009010000000.hdf"
"$make_tile" --output "$tile" --kind mod09q1 --h 19 --v 4 --size 48 || exit 1
tile3d="$work/MCD43A1.A2009001.h19v04.006.hdf"
"$make_tile" --output "$tile3d" --kind 3d --h 19 --v 4 --size 48 || exit 1
printf 'not a granule' >"$work/broken.hdf"
grid=(-t_srs EPSG:4326 -tr 0.02 0.02 -te 22 41 25 45)

# NAME|STATUS|message pattern|arguments after the grid (eval'd)|outputs that must not exist
cases=(
    "missing layer|1|has no layer \"sur_refl_b09\"; its layers: sur_refl_b01|\"\$tile\" sur_refl_b01=\$work/a.tif sur_refl_b09=\$work/b.tif|a.tif b.tif"
    "unreadable granule|1|cannot read the granule .*broken.hdf|\"\$work/broken.hdf\" sur_refl_b01=\$work/c.tif|c.tif"
    "missing granule|1|cannot read the granule .*absent.hdf|\"\$work/absent.hdf\" sur_refl_b01=\$work/d.tif|d.tif"
    "output folder missing|1|cannot write \".*no-such-folder/e.tif\"|\"\$tile\" sur_refl_b01=\$work/no-such-folder/e.tif|no-such-folder"
    "output folder a file|1|cannot write \".*broken.hdf/f.tif\"|\"\$tile\" sur_refl_b01=\$work/broken.hdf/f.tif|broken.hdf/f.tif"
    "not LAYER=OUTPUT|2|is not LAYER=OUTPUT.tif|\"\$tile\" sur_refl_b01|"
    "granule without layers|2|\"[^\"]*broken.hdf\" needs at least one LAYER|\"\$tile\" sur_refl_b01=\$work/j.tif + \"\$work/broken.hdf\"|j.tif"
    "second granule unreadable|1|cannot read the granule .*broken.hdf|\"\$tile\" sur_refl_b01=\$work/k.tif + \"\$work/broken.hdf\" sur_refl_b01=\$work/l.tif|l.tif"
    "other resampling|2|resamples by near, bilinear or cubic|-r lanczos \"\$tile\" sur_refl_b01=\$work/g.tif|g.tif"
    "slice past the field|1|has no layer \"BRDF_Albedo_Parameters_Band1_4\": its field has 3 slice|\"\$tile3d\" BRDF_Albedo_Parameters_Band1_4=\$work/m.tif|m.tif"
    "whole three-dimensional field|1|is not a single band \(3 bands\); name a slice of it as FIELD_N|\"\$tile3d\" BRDF_Albedo_Parameters_Band1=\$work/n.tif|n.tif"
    "bad CRS|1|output grid|\"\$tile\" sur_refl_b01=\$work/h.tif|h.tif"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name status pattern arguments absent <<<"$entry"
    srs_grid=("${grid[@]}")
    [ "$name" = "bad CRS" ] && srs_grid=(-t_srs "+proj=nonsense" -tr 0.02 0.02)
    eval "args=($arguments)"
    "$warp" -q "${srs_grid[@]}" "${args[@]}" >"$work/out.txt" 2>"$work/err.txt"
    got=$?
    [ "$got" = "$status" ] || fail "$name: exit $got, not $status ($(cat "$work/err.txt"))"
    grep -Eq -- "$pattern" "$work/err.txt" ||
        fail "$name: message \"$(cat "$work/err.txt")\" does not say /$pattern/"
    for file in $absent; do
        [ ! -e "$work/$file" ] || fail "$name: $file was left"
    done
done
left=$(find "$work" -name '*.part*' | head -n 3)
[ -z "$left" ] || fail "temporary outputs left: $left"

# A layer missing stops the run before any output is written; an output there stays as it was.
printf 'earlier' >"$work/kept.tif"
"$warp" -q "${grid[@]}" "$tile" sur_refl_b01=$work/kept.tif sur_refl_b07=$work/i.tif 2>/dev/null
[ "$(cat "$work/kept.tif")" = earlier ] || fail "a failed run replaced an earlier output"

# A complete run replaces an earlier output.
"$warp" -q "${grid[@]}" "$tile" sur_refl_b01=$work/kept.tif || fail "the run failed"
gdalinfo "$work/kept.tif" >/dev/null 2>&1 || fail "the earlier output was not replaced"

verdict "quarvel-warp errors"
