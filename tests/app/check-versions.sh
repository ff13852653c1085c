#!/bin/sh
# Both programs print the project's version on stdout and exit 0; the window does so, and
# prints its --help, without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), so
# neither may start the window system.
#   check-versions.sh VERSION QUARVEL QUARVEL_BATCH
set -u
version="$1"
failed=0
check() { # expected-first-line command...
    expected="$1"
    shift
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1)"
    rc=$?
    if [ "$rc" -ne 0 ] || [ "$(printf '%s\n' "$out" | head -n 1)" != "$expected" ]; then
        echo "FAIL: $* exited with $rc and printed: $out" >&2
        failed=1
    fi
}
check "quarvel $version" "$2" --version
check "quarvel $version" "$2" -v
check "Usage: quarvel [Qt options]" "$2" --help
check "Usage: quarvel [Qt options]" "$2" -h
check "quarvel-batch $version" "$3" --version
check "Usage: quarvel-batch --source FOLDER [options]" "$3" --help
check "Usage: quarvel-batch --source FOLDER [options]" "$3" -h
[ "$failed" -eq 0 ] && echo "both programs report version $version"
exit "$failed"
