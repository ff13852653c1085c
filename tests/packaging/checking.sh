# Sourced by the checks of this folder: a scratch folder $work removed on exit, and fail, which
# says what failed and makes the check exit with 1 at its end ("exit $failed").
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
