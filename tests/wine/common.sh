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

# The driver's own command line, for a second try.
case_command=("$0" "$@")

# Wine now and then fails to start a program that cmd launches, though nothing else is wrong
# (a few launches in ten thousand under load). When the programs' log lacks records but holds
# none that differ, the case runs once more from the start; any other failure stands.
retry_if_a_launch_never_started() {
    local diff_file="$work/log.diff"
    [ -z "${QUARVEL_WINE_RETRY:-}" ] && [ -s "$diff_file" ] || return 0
    if grep -q '^-[^-]' "$diff_file" && ! grep -q '^+[^+]' "$diff_file"; then
        echo "$case_name: programs the script named never ran; as Wine sometimes fails to start" \
            "one, the case runs once more" >&2
        QUARVEL_WINE_RETRY=1 exec bash "${case_command[@]}"
    fi
}
