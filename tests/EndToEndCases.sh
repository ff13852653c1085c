# shellcheck shell=bash
# What the on-disk end-to-end scripts share. The helpers read `work` when they run.
#
# Cases: `begin NAME`, checks that call `fail`, `end`; the script then reports `failures` and
# `passed`.

failures=0
passed=0
case_name=
case_ok=1

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
    case_ok=0
}
begin() {
    case_name=$1
    case_ok=1
}
end() { [ "$case_ok" = 1 ] && passed=$((passed + 1)); }
expect_file() { [ -f "$1" ] || fail "missing $1"; }
expect_no_file() { [ ! -e "$1" ] || fail "left behind $1"; }

# install_standin_mrt RESAMPLE MRTMOSAIC: the stand-ins as MRT under "$work/MRT tools", with the
# data tables MRT's folder holds; sets `mrt` to its bin folder.
# shellcheck disable=SC2154 # `work` is the sourcing script's
install_standin_mrt() {
    mrt="$work/MRT tools/bin"
    mkdir -p "$mrt" "$work/MRT tools/data"
    cp "$1" "$mrt/resample"
    cp "$2" "$mrt/mrtmosaic"
    touch "$work/MRT tools/data/datum.txt" "$work/MRT tools/data/spheroid.txt"
}

# install_packages PACKAGE...: through the project's one installer; fails when they cannot be
# had (not root, no archive), so that the caller can say what it skips.
install_packages() {
    [ "$(id -u)" -eq 0 ] || return 1
    "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup" "$@" >/dev/null 2>&1
}
