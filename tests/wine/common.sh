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

# The case's source tree: `folder NAME GRANULE...` makes a subfolder of empty granules under
# "$src" ("" for the source folder itself) and remembers them.
folders=()          # subfolder names as created
declare -A granules # "k" + folder -> granule file names, one per line
folder() {
    local name=$1 g
    shift
    folders+=("$name")
    mkdir -p "$src/$name"
    granules["k$name"]=""
    for g in "$@"; do
        : >"$src/$name/$g"
        granules["k$name"]+="$g"$'\n'
    done
}

# The order the tool lists names in: ASCII letters compared in upper case.
name_order() { LC_ALL=C sort -f; }
sorted_folders() {
    local f
    for f in "${folders[@]}"; do printf '%s\n' "$f"; done | name_order
}
granules_of() { printf '%s' "${granules["k$1"]}" | name_order; }

# Relative path of a file in a folder of the source folder.
in_folder() {
    if [ -z "$1" ]; then printf '%s' "$2"; else printf '%s/%s' "$1" "$2"; fi
}

# The working folder a program in `folder` must report.
cwd_of() {
    if [ -z "$1" ]; then win "$src"; else win "$src/$1"; fi
}

# finish [GREP_ARGS...]: ends the case. On a failure it shows the script and the lines of what
# the programs said that `grep -a GREP_ARGS` keeps (all but blank ones without), after one more
# try when a launch never started.
finish() {
    if [ "$failures" -gt 0 ]; then
        retry_if_a_launch_never_started
        echo "--- the script: $src ---" >&2
        tr -d '\r' <"$src"/!process-modis*.bat 2>/dev/null | head -n 30 >&2 || true
        echo "--- what the programs said: $work/script.out ---" >&2
        tr -d '\r' <"$work/script.out" 2>/dev/null | grep -av '^$' | grep -a "${@:-.}" |
            head -n 30 >&2 || true
        echo "$case_name: $failures check(s) failed" >&2
        exit 1
    fi
    echo "$case_name: passed"
}

# The driver's own command line, for a second try.
case_command=("$0" "$@")

# Wine now and then fails to start a program that cmd launches, though nothing else is wrong
# (a few launches in ten thousand under load). When the programs' log lacks records but holds
# none that differ, the case runs once more from the start; any other failure stands.
# The runner's own launches (runner-cases.sh) fail the same way, with Windows' error for the
# start ("cannot start PROGRAM: Internal error (error 1359)"): such a case runs once more too.
retry_if_a_launch_never_started() {
    local diff_file="$work/log.diff"
    [ -z "${QUARVEL_WINE_RETRY:-}" ] || return 0
    if [ -s "$work/launches.txt" ] &&
        grep -Eq ' cannot start .*\(error [0-9]+\)' "$work/launches.txt"; then
        echo "$case_name: Wine failed to start a program the runner launched; the case runs" \
            "once more" >&2
        QUARVEL_WINE_RETRY=1 exec bash "${case_command[@]}"
    fi
    [ -s "$diff_file" ] || return 0
    if grep -q '^-[^-]' "$diff_file" && ! grep -q '^+[^+]' "$diff_file"; then
        echo "$case_name: programs the script named never ran; as Wine sometimes fails to start" \
            "one, the case runs once more" >&2
        QUARVEL_WINE_RETRY=1 exec bash "${case_command[@]}"
    fi
}

# expect_ending FAILED RUNS: the script (its status in script_rc, what it said in
# $work/script.out) ended with exit status 0 when FAILED is 0, else with 1
# and the line "FAILED of RUNS program runs failed".
expect_ending() {
    local said
    said=$(tr -d '\r' <"$work/script.out" | grep -ax '[0-9]* of [0-9]* program runs failed' || true)
    if [ "$1" -eq 0 ]; then
        [ "$script_rc" -eq 0 ] || fail "the script exited with $script_rc, not 0"
        [ -z "$said" ] || fail "the script said \"$said\""
    else
        [ "$script_rc" -eq 1 ] || fail "the script exited with $script_rc, not 1"
        [ "$said" = "$1 of $2 program runs failed" ] ||
            fail "the script said \"$said\", not \"$1 of $2 program runs failed\""
    fi
}
