# What every Wine end-to-end driver shares; sourced after it has set case_name.

failures=0
# Counts a failed check of the case and says what failed.
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# upper_ascii TEXT: TEXT with its ASCII letters upper-cased, as the tool derives names.
upper_ascii() { printf '%s' "$1" | LC_ALL=C tr a-z A-Z; }

# The granule base name: upper-cased, every ".HDF" removed.
base_name() {
    local upper
    upper=$(upper_ascii "$1")
    printf '%s' "${upper//.HDF/}"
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
