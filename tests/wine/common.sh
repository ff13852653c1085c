# What every Wine end-to-end driver shares; sourced after it has set case_name.

failures=0
# Counts a failed check of the case and says what failed.
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# The path as a Windows program under Wine sees it.
win() {
    local path=${1//\//\\}
    printf 'Z:%s' "$path"
}
