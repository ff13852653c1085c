#!/usr/bin/env bash
# The quality step for real: a MOD13Q1 tile made by make-modis-tile, the jobs written by
# quarvel-batch --engine gdal and run by the sh script and by --run (gdalwarp, then
# quarvel-quality found beside quarvel-batch), and the SLURM job list. NDVI and VI Quality both
# hold the global column, so every output pixel can be checked against the QA pixel warped
# beside it: kept where its MODLAND bits pass, the fill value (or NaN) elsewhere.
#
#   quality-end-to-end.sh QUARVEL_BATCH MAKE_MODIS_TILE WORK_DIR
set -euo pipefail
batch=$1
make_tile=$2
work=$3

for program in gdalwarp gdal_translate; do
    if ! command -v "$program" >/dev/null; then
        echo "QUALITY END-TO-END TESTS SKIPPED: $program not found (apt-get install gdal-bin)"
        exit 0
    fi
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

granule=MOD13Q1.A2009001.h20v08.006.2009018000000.hdf
base=MOD13Q1.A2009001.H20V08.006.2009018000000_res
ndvi="${base}.250m_16_days_NDVI.tif"
qa="${base}.250m_16_days_VI_Quality.tif"

# The pixels of a GeoTIFF, one value a line, row by row.
pixels() {
    gdal_translate -q -of AAIGrid "$1" "$1.asc"
    awk 'NR > 6 || (NR <= 6 && $1 !~ /^[a-z]/) { for (i = 1; i <= NF; i++) print $i }' "$1.asc"
    rm -f "$1.asc" "$1.asc.aux.xml" "${1%.tif}.prj"
}

setup() { # NAME
    src="$work/$1/src"
    rm -rf "$work/$1"
    mkdir -p "$src/week01"
    "$make_tile" --output "$src/week01/$granule" --kind mod13q1-c6 --h 20 --v 8 --size 48
}

write() { # NAME QUARVEL-BATCH-OPTIONS...
    local name=$1
    shift
    "$batch" --source "$src" --engine gdal --projection geographic --pixel-size 0.05 "$@" \
        >"$work/$name/batch.out" 2>&1 || {
        cat "$work/$name/batch.out" >&2
        fail "$name: quarvel-batch failed"
        return 1
    }
}

# check NAME KEEP PHYSICAL: the NDVI output against the VI Quality output beside it.
check() {
    local name=$1 keep=$2 physical=$3 line
    [ -f "$src/week01/$ndvi" ] || { fail "$name: no $ndvi"; return; }
    [ -f "$src/week01/$qa" ] || { fail "$name: no $qa"; return; }
    line=$(paste <(pixels "$src/week01/$ndvi") <(pixels "$src/week01/$qa") | awk -v keep="$keep" \
        -v physical="$physical" '
        function bits(v) { return v % 4 }
        $2 == 65535 { next } # outside the tile
        {
            checked++
            kept = (keep == "good" ? bits($2) == 0 : bits($2) <= 1) && $2 % 16 != 15
            if (physical) {
                ok = kept ? ($1 != "nan" && ($1 - $2 / 10000) ^ 2 < 1e-12) : ($1 == "nan" || $1 == "-nan")
            } else {
                ok = kept ? $1 == $2 : $1 == -3000
            }
            if (kept) k++
            if (!ok) { bad++; if (bad <= 3) printf "pixel %d: %s with QA %s\n", NR, $1, $2 > "/dev/stderr" }
        }
        END { printf "%d %d %d\n", checked, k, bad }')
    read -r checked kept bad <<<"$line"
    echo "$name: $checked pixels checked, $kept kept, $bad wrong"
    [ "$checked" -gt 500 ] && [ "$kept" -gt 0 ] && [ "$kept" -lt "$checked" ] && [ "$bad" -eq 0 ] ||
        fail "$name: $bad of $checked pixels wrong ($kept kept)"
}

rm -rf "$work"
mkdir -p "$work"

# The sh script: the QA layer selected, so it stays beside the masked layer.
setup script
if write script --script sh --layers "250m 16 days NDVI,250m 16 days VI Quality" --quality good; then
    grep -q "quarvel-quality' --product MOD13Q1 --quality good --layer '250m 16 days NDVI'" \
        "$src/!process-modis.sh" || fail "script: no quality step in the script"
    (cd "$src" && sh './!process-modis.sh' >"$work/script/script.out" 2>&1) || {
        tail -n 20 "$work/script/script.out" >&2
        fail "script: the script failed"
    }
    check script good 0
fi

# The runner, with physical values.
setup runner
if write runner --layers "250m 16 days NDVI,250m 16 days VI Quality" --quality good-marginal \
    --physical --run --quiet; then
    check runner good-marginal 1
fi

# The runner with the QA layer not selected: warped for the step, then removed; the outputs
# are what the records say.
setup intermediate
if write intermediate --layers "250m 16 days NDVI" --quality good --run --quiet; then
    [ -f "$src/week01/$ndvi" ] || fail "intermediate: no $ndvi"
    [ ! -e "$src/week01/$qa" ] || fail "intermediate: the QA layer warped for the step stayed"
    ls "$src/week01" | grep -q '\.tmp$' && fail "intermediate: a temporary file stayed"
    wrong=$(pixels "$src/week01/$ndvi" | awk '$1 != -3000 && ($1 % 4 != 0 || $1 % 16 == 15) { n++ } END { print n + 0 }')
    [ "$wrong" -eq 0 ] || fail "intermediate: $wrong pixels kept whose column's bits fail"
    # A second run finds the job done by its outputs and runs nothing.
    write intermediate --layers "250m 16 days NDVI" --quality good --run
    grep -q "1 job: 0 succeeded, 0 failed, 1 done before" "$work/intermediate/batch.out" ||
        fail "intermediate: the second run did not find the job done: $(cat "$work/intermediate/batch.out")"
fi

# The SLURM job list carries the step.
setup slurm
if write slurm --layers "250m 16 days NDVI" --quality 0-1=0,2-5\<=2 --script slurm; then
    grep -q "quarvel-quality' --product MOD13Q1 --quality '0-1=0,2-5<=2' --layer '250m 16 days NDVI'" \
        "$src/!process-modis.jobs" || fail "slurm: no quality step in the job list: $(cat "$src/!process-modis.jobs")"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "quality end to end: all passed"
