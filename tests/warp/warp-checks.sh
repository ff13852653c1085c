# Sourced by the quarvel-warp tests: counting failures, a fresh work folder, the verdict.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

fresh_folder() { # FOLDER
    rm -rf "$1"
    mkdir -p "$1"
}

verdict() { # WHAT
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1: passed"
}

# Ends the test as skipped where Debian's gdalwarp, the outputs' reference, is missing.
skip_without_gdalwarp() {
    command -v gdalwarp >/dev/null || {
        echo "WARP TESTS SKIPPED: gdalwarp not found (apt-get install gdal-bin)"
        exit 0
    }
}
